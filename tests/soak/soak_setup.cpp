/*
 * Fills the shared soak record with the loaded doubles, the plug-in's module and command function,
 * and the host window. loadPluginAndDoubles runs the whole sequence and uses loadPlugin for its
 * middle step, which can also be run alone to load the plug-in again. compressThePluginsSleep
 * reads soak.plugin, so it needs a successful load first. Its change lives in the import table of
 * that loaded image, so an image loaded afresh has to be changed again.
 */
#include "soak_setup.h"

#include "soak_host.h"
#include "soak_state.h"

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

// The position is also the index into soak.doubles, and the name is the DLL's file name without
// its extension.
const char* const kLibraryNames[DOUBLE_LIBRARY_COUNT] = {"Brastel", "Velunor", "Tamsic", "Nuvaro",
                                                         "Tresk"};

// bin/, where qarnvod.dll lies: the folder above this program's bin/tests.
std::string binDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    // Two cuts, file name and then folder: C:\b\bin\tests\soak.exe becomes C:\b\bin\tests, then
    // C:\b\bin.
    s = s.substr(0, s.find_last_of("\\/"));
    return s.substr(0, s.find_last_of("\\/"));
}

// It is called through Sleep's import slot, so it must keep Sleep's signature and calling
// convention. With another convention a 32-bit caller's stack would be left unbalanced.
void WINAPI returnAtOnce(DWORD) {}

} // namespace

bool loadPluginAndDoubles(const char* variant) {
    // Reset before the loop, because each double is handed the address of this same record.
    double_control_reset(&soak.control);
    const std::string bin = binDirectory();
    // The doubles first: the plug-in's imports then bind to them by module name, not to the
    // stand-ins that lie beside qarnvod.dll.
    for (int lib = 0; lib < DOUBLE_LIBRARY_COUNT; ++lib) {
        const std::string path = bin + "\\doubles-" + variant + "\\" + kLibraryNames[lib] + ".dll";
        soak.doubles[lib] = LoadLibraryA(path.c_str());
        // The attach function is looked up by ordinal, so the lookup does not depend on how a
        // variant decorates its exported names.
        auto attach = reinterpret_cast<void(DOUBLE_CDECL*)(DoubleControl*)>(reinterpret_cast<void*>(
            GetProcAddress(soak.doubles[lib], MAKEINTRESOURCEA(DOUBLE_ORDINAL_ATTACH))));
        if (attach == nullptr) {
            fprintf(stderr, "soak: cannot load %s\n", path.c_str());
            return false;
        }
        attach(&soak.control);
    }
    if (!loadPlugin()) {
        return false;
    }
    soak.host = createSoakHost();
    if (soak.host == nullptr) {
        fprintf(stderr, "soak: cannot create the host window\n");
        return false;
    }
    return true;
}

bool loadPlugin() {
    const std::string plugin = binDirectory() + "\\qarnvod.dll";
    soak.plugin = LoadLibraryA(plugin.c_str());
    soak.vod = reinterpret_cast<VodHandleCommandFn>(
        reinterpret_cast<void*>(GetProcAddress(soak.plugin, VOD_EXPORT_NAME)));
    if (soak.vod == nullptr) {
        fprintf(stderr, "soak: cannot load %s\n", plugin.c_str());
        return false;
    }
    return true;
}

bool compressThePluginsSleep() {
    // A module handle is the image's base address, and the offsets in its headers count from
    // there.
    const auto* base = reinterpret_cast<const uint8_t*>(soak.plugin);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const auto* library =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    // A descriptor with a zero Name ends the import list.
    for (; library->Name != 0; ++library) {
        if (_stricmp(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0) {
            continue;
        }
        // Two parallel arrays describe the imports: this one keeps the names, while the loader has
        // overwritten the other with the functions' addresses. They advance together, so the slot
        // at a name's position is the one to change.
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base +
            (library->OriginalFirstThunk != 0 ? library->OriginalFirstThunk : library->FirstThunk));
        auto* slots =
            reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<uint8_t*>(base) + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name, so its value must not be followed as an offset
            // to one.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), "Sleep") != 0) {
                continue;
            }
            DWORD old = 0;
            // The import table may be read-only once the image is loaded, and writing the slot
            // would then fault. The former protection is put back after the write.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<uintptr_t>(&returnAtOnce);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    fprintf(stderr, "soak: qarnvod.dll imports no Sleep to compress\n");
    return false;
}
