#include "engine_probe.h"

#include <cstdint>

namespace bench {
namespace {

using CreateEngineFn = void(CLOSED_EXPORT_CALL*)(PlaybackEngine**);

constexpr WORD kCreateEngineOrdinal = 1;

CreateEngineFn originalCreate = nullptr;
PlaybackEngine* lastEngine = nullptr;

void CLOSED_EXPORT_CALL createAndKeep(PlaybackEngine** out) {
    originalCreate(out);
    lastEngine = out != nullptr ? *out : nullptr;
}

// The import address table slot of library!ordinal in module, or null.
uintptr_t* importSlot(HMODULE module, const char* library, WORD ordinal) {
    auto* base = reinterpret_cast<uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return nullptr;
    }
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), library) != 0 ||
            d->OriginalFirstThunk == 0) {
            continue;
        }
        const auto* wanted =
            reinterpret_cast<const IMAGE_THUNK_DATA32*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + d->FirstThunk);
        for (; wanted->u1.AddressOfData != 0; ++wanted, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL32(wanted->u1.Ordinal) &&
                IMAGE_ORDINAL32(wanted->u1.Ordinal) == ordinal) {
                return reinterpret_cast<uintptr_t*>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

} // namespace

bool probeEngineOf(HMODULE plugin) {
    uintptr_t* slot = importSlot(plugin, "Brastel.dll", kCreateEngineOrdinal);
    if (slot == nullptr) {
        return false;
    }
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
        return false;
    }
    originalCreate = reinterpret_cast<CreateEngineFn>(*slot);
    *slot = reinterpret_cast<uintptr_t>(&createAndKeep);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

PlaybackEngine* probedEngine() {
    return lastEngine;
}

} // namespace bench
