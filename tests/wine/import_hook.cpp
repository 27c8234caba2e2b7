/*
 * Redirects one imported function of a loaded module by swapping its pointer in the import address
 * table, and restores the old pointer on destruction. The constructor searches the in-memory PE
 * headers for the slot; if none is found, slot_ stays null and nothing is written then or later.
 * The module must stay loaded until the hook is destroyed, since the destructor writes into its
 * memory.
 */
#include "import_hook.h"

#include <string.h>

namespace {

void writeSlot(void** slot, void* value) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
    *slot = value;
    // The last argument must be a valid pointer or the call fails, so old is reused to receive the
    // discarded value.
    VirtualProtect(slot, sizeof *slot, old, &old);
}

// The import address table entry of `function` from `library` in `module`, or null.
void** findImportSlot(HMODULE module, const char* library, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), library) != 0)
            continue;
        // Both tables run in parallel, but binding overwrites the address table, so names are read
        // from the other one.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&addresses->u1.Function);
        }
    }
    return nullptr;
}

} // namespace

ImportHook::ImportHook(HMODULE module, const char* library, const char* function,
                       void* replacement) {
    if (module == nullptr)
        return;
    slot_ = findImportSlot(module, library, function);
    if (slot_ == nullptr)
        return;
    original_ = *slot_;
    writeSlot(slot_, replacement);
}

ImportHook::~ImportHook() {
    if (slot_ != nullptr)
        writeSlot(slot_, original_);
}
