// The rig itself: the shape of qarnvod.dll as a host and the loader see it, the recording
// doubles in each build, and what the host fixture reports.
#include "host_fixture.h"

#include "closed/ChannelSwitch.h"
#include "closed/DvdNavigator.h"
#include "closed/MixerControl.h"
#include "closed/PlaybackEngine.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

using testing::ElementsAre;

namespace {

// ---- A PE file read from disk ----

struct ImportedLibrary {
    std::string name;
    std::vector<uint32_t> ordinals; // entries imported by ordinal
    std::vector<std::string> names; // entries imported by name
};

// Values are copied out of the file's bytes: the linkers of the Microsoft-ABI doubles place
// export tables at offsets that are not multiples of 4, and a read through a misaligned pointer
// is undefined (UBSan in trap mode stops on it).
class PeFile {
  public:
    // Loads the whole file and checks it in stages: size, DOS signature, room for the NT headers,
    // then the PE signature. A file that cannot be opened gives empty bytes_ and leaves by the
    // first return, so callers must assert valid() before they trust an empty list from the other
    // methods.
    explicit PeFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes_.size() < sizeof(IMAGE_DOS_HEADER))
            return;
        const auto dos = read<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE ||
            static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > bytes_.size())
            return;
        nt_ = read<IMAGE_NT_HEADERS32>(dos.e_lfanew);
        // The section table starts right behind the optional header, whose length is taken from
        // the file rather than from sizeof. With e_lfanew 0x80 and an optional header of 0xE0
        // bytes, that is 0x80 + 0x18 + 0xE0 = 0x178.
        sections_ = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                    nt_.FileHeader.SizeOfOptionalHeader;
        valid_ = nt_.Signature == IMAGE_NT_SIGNATURE;
    }
    bool valid() const { return valid_; }
    const IMAGE_NT_HEADERS32& headers() const { return nt_; }

    // Follows the export directory's array of name RVAs. Functions exported by ordinal alone have
    // no entry in that array, so a library built that way yields an empty list here while
    // exportOrdinals still finds its functions.
    std::vector<std::string> exportNames() const {
        std::vector<std::string> names;
        IMAGE_EXPORT_DIRECTORY dir;
        if (!exportDirectory(&dir))
            return names;
        for (DWORD i = 0; i < dir.NumberOfNames; ++i)
            names.push_back(textAtRva(readAtRva<uint32_t>(dir.AddressOfNames, i)));
        return names;
    }

    std::set<uint32_t> exportOrdinals() const {
        std::set<uint32_t> ordinals;
        IMAGE_EXPORT_DIRECTORY dir;
        if (!exportDirectory(&dir))
            return ordinals;
        // The address table is indexed by ordinal minus Base, and a zero address marks an unused
        // number. With Base 1 and three slots of which the second is zero, the result is {1, 3}.
        for (DWORD i = 0; i < dir.NumberOfFunctions; ++i)
            if (readAtRva<uint32_t>(dir.AddressOfFunctions, i) != 0)
                ordinals.insert(dir.Base + i);
        return ordinals;
    }

    std::vector<ImportedLibrary> imports() const {
        std::vector<ImportedLibrary> libraries;
        const IMAGE_DATA_DIRECTORY& entry =
            nt_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (entry.VirtualAddress == 0)
            return libraries;
        // The descriptor array carries no count and ends at an entry whose Name is zero. A
        // truncated file ends the walk too, because read returns a zeroed descriptor past the last
        // byte.
        for (size_t n = 0;; ++n) {
            const auto d = readAtRva<IMAGE_IMPORT_DESCRIPTOR>(entry.VirtualAddress, n);
            if (d.Name == 0)
                break;
            ImportedLibrary library;
            library.name = textAtRva(d.Name);
            // On disk both fields lead to equivalent thunk lists, but the first may be zero, and
            // then FirstThunk is the one left to read. In a loaded module FirstThunk holds bound
            // addresses instead, which is why this parser works from the file.
            DWORD thunks = d.OriginalFirstThunk != 0 ? d.OriginalFirstThunk : d.FirstThunk;
            for (size_t i = 0;; ++i) {
                const uint32_t t = readAtRva<uint32_t>(thunks, i);
                if (t == 0)
                    break;
                // The top bit tells the two kinds of import apart. 0x80000002 means ordinal 2; a
                // value without that bit is the RVA of a two-byte hint followed by the name, hence
                // the + 2.
                if (t & IMAGE_ORDINAL_FLAG32)
                    library.ordinals.push_back(t & 0xFFFF);
                else
                    library.names.push_back(textAtRva(t + 2));
            }
            libraries.push_back(library);
        }
        return libraries;
    }

  private:
    // The T at offset, or a zero T where the file ends before it.
    template <class T> T read(size_t offset) const {
        T value{};
        // The offset is compared with the size before the subtraction, so the unsigned difference
        // cannot wrap round to a huge value and let the copy run past the buffer.
        if (offset <= bytes_.size() && bytes_.size() - offset >= sizeof(T))
            memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }
    // Turns an address in the mapped image into a position in the file by finding the section that
    // covers it. For a section mapped at 0x1000 and stored at 0x400, RVA 0x1010 becomes 0x410.
    size_t offsetOfRva(uint32_t rva) const {
        for (int i = 0; i < nt_.FileHeader.NumberOfSections; ++i) {
            const auto section =
                read<IMAGE_SECTION_HEADER>(sections_ + i * sizeof(IMAGE_SECTION_HEADER));
            // Either size can be the larger: raw data is padded to the file alignment, while the
            // virtual size may include zero-filled memory that the file does not store.
            uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size)
                return rva - section.VirtualAddress + section.PointerToRawData;
        }
        // No section covers this RVA. The headers are mapped at the same offsets as in the file,
        // so an RVA inside them is already the file position.
        return rva;
    }
    // The index-th T of the array at rva.
    template <class T> T readAtRva(uint32_t rva, size_t index) const {
        return read<T>(offsetOfRva(rva) + index * sizeof(T));
    }
    std::string textAtRva(uint32_t rva) const {
        // Clamping to the end of the buffer, together with the bounded strnlen below, gives an
        // empty or shortened string for a bad RVA or a missing terminator instead of a read beyond
        // the bytes.
        const size_t offset = std::min(offsetOfRva(rva), bytes_.size());
        const auto text = reinterpret_cast<const char*>(bytes_.data() + offset);
        return std::string(text, strnlen(text, bytes_.size() - offset));
    }
    // Returns false and leaves *dir unwritten when the file has no export table, so callers must
    // test the result before they use the structure.
    bool exportDirectory(IMAGE_EXPORT_DIRECTORY* dir) const {
        const IMAGE_DATA_DIRECTORY& entry =
            nt_.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        if (entry.VirtualAddress == 0)
            return false;
        *dir = readAtRva<IMAGE_EXPORT_DIRECTORY>(entry.VirtualAddress, 0);
        return true;
    }

    std::vector<uint8_t> bytes_;
    // Zeroed so that headers() and the section loop have defined values, with no sections, when
    // the constructor returns early.
    IMAGE_NT_HEADERS32 nt_{};
    size_t sections_ = 0;
    bool valid_ = false;
};

std::string lower(std::string s) {
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string modulePath(HMODULE module) {
    char path[MAX_PATH];
    // A null module makes Windows report the path of the test program itself, so a failed module
    // lookup appears in the messages as the executable's path.
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, n);
}

// The closed libraries and their exports, as include/closed/*.def give them.
struct ClosedLibrary {
    int library;
    const char* dll;
    // The ordinals the plug-in may import. The doubles export these plus their control ordinals,
    // which do not belong in this table.
    std::set<uint32_t> ordinals;
};
// The DLL names must stay in lower case: closedLibrary folds the name it is given, not the one
// stored here.
const ClosedLibrary kClosedLibraries[] = {
    {DOUBLE_BRASTEL, "brastel.dll", {1, 2}}, {DOUBLE_VELUNOR, "velunor.dll", {1, 2}},
    {DOUBLE_TAMSIC, "tamsic.dll", {1, 2}},   {DOUBLE_NUVARO, "nuvaro.dll", {1, 2}},
    {DOUBLE_TRESK, "tresk.dll", {1}},
};

// Returns a pointer into the static table, or null when the DLL is not one of the five. Import
// tables may spell a name in any case, so it is folded before the comparison.
const ClosedLibrary* closedLibrary(const std::string& dll) {
    for (const ClosedLibrary& library : kClosedLibraries)
        if (lower(dll) == library.dll)
            return &library;
    return nullptr;
}

// What Windows itself provides; the plug-in may import nothing else beside the five.
bool isWindowsDll(const std::string& dll) {
    // New entries must be in lower case, since the lookup folds its argument first.
    static const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",   "gdi32.dll",    "ole32.dll",
        "oleaut32.dll", "winmm.dll",    "msvcrt.dll",   "advapi32.dll",
        "shell32.dll",  "comctl32.dll", "comdlg32.dll", "shlwapi.dll",
        "ntdll.dll",    "msvfw32.dll",  "avifil32.dll", "version.dll"};
    return system.count(lower(dll)) != 0;
}

// The address of a plain export, to be called through checkedCall: its convention varies.
const void* plainExport(HMODULE module, int ordinal) {
    // GetProcAddress accepts an ordinal in place of a name when it sits in the low word of the
    // pointer, which is what MAKEINTRESOURCEA builds. The doubles export no names, so there is no
    // other way to look these functions up.
    return procAddress<const void*>(module, MAKEINTRESOURCEA(ordinal));
}

} // namespace

// ---- qarnvod.dll as a host sees it -------------------------------------------------------------

using RigBinary = HostTest;

TEST_F(RigBinary, PluginIsA32BitDllExportingVodHandleCommandUndecorated) {
    PeFile pe(binDirectory() + "\\qarnvod.dll");
    ASSERT_TRUE(pe.valid());
    EXPECT_EQ(pe.headers().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(pe.headers().OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(pe.headers().FileHeader.Characteristics & IMAGE_FILE_DLL);
    // Exactly the plain name: no leading underscore, no @16.
    EXPECT_THAT(pe.exportNames(), testing::Contains(std::string(VOD_EXPORT_NAME)));
    // Contains alone would still pass if a decorated alias stood beside the plain name. This loop
    // rejects one: "_vodHandleCommand@16" contains the search text but differs from the export
    // name.
    for (const std::string& name : pe.exportNames()) {
        if (name.find("vodHandleCommand") != std::string::npos) {
            EXPECT_EQ(name, VOD_EXPORT_NAME);
        }
    }
}

TEST_F(RigBinary, GetCountBeforeAnyPlaylistIsOneAndLeavesTheStackBalanced) {
    EXPECT_EQ(call(VOD_GET_COUNT), 1);
    EXPECT_TRUE(lastStackCheck().balanced()) << lastStackCheck().espDelta;
    EXPECT_TRUE(lastStackCheck().registersKept());
}

TEST_F(RigBinary, PluginImportsTheFiveLibrariesByOrdinalAndOtherwiseOnlyWindows) {
    PeFile pe(binDirectory() + "\\qarnvod.dll");
    ASSERT_TRUE(pe.valid());
    // Gathers which of the five libraries turn up. The loop below judges the entries that are
    // present and would not notice a library that has gone from the import table; the final loop
    // over kClosedLibraries catches that.
    std::set<std::string> closedSeen;
    for (const ImportedLibrary& imported : pe.imports()) {
        if (const ClosedLibrary* closed = closedLibrary(imported.name)) {
            closedSeen.insert(closed->dll);
            EXPECT_THAT(imported.names, testing::IsEmpty())
                << imported.name << " must be imported by ordinal only";
            for (uint32_t ordinal : imported.ordinals)
                EXPECT_EQ(closed->ordinals.count(ordinal), 1u)
                    << imported.name << " has no ordinal " << ordinal;
        } else {
            EXPECT_TRUE(isWindowsDll(imported.name)) << "qarnvod.dll imports " << imported.name
                                                     << ", which a host's machine does not have";
        }
    }
    for (const ClosedLibrary& library : kClosedLibraries)
        EXPECT_EQ(closedSeen.count(library.dll), 1u) << library.dll << " is not imported";
}

TEST_F(RigBinary, PluginImportsBindToTheDoublesLoadedBeforeIt) {
    for (const ClosedLibrary& library : kClosedLibraries) {
        // Looking a module up by its bare name finds the one already loaded in this process, so
        // the comparison shows whether the name leads to the fixture's double or to some other DLL
        // of the same name.
        HMODULE bound = GetModuleHandleA(library.dll);
        EXPECT_EQ(bound, doubleModule(library.library))
            << library.dll << " resolves to " << modulePath(bound);
        // The path must also run through the folder of the build under test, such as
        // doubles-stdcall. A double of another build would answer the same calls but clean the
        // stack differently.
        EXPECT_NE(lower(modulePath(bound)).find("doubles-" + doublesVariant()), std::string::npos)
            << modulePath(bound);
    }
    // Every import address of the loaded plug-in points into the double of its library.
    auto base = reinterpret_cast<const uint8_t*>(plugin());
    // These headers are read from the loaded image, so an RVA is simply added to the module's
    // base; the section lookup that PeFile needs for a file on disk does not apply.
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name != 0; ++d) {
        const ClosedLibrary* closed = closedLibrary(reinterpret_cast<const char*>(base + d->Name));
        if (closed == nullptr)
            continue;
        auto target = reinterpret_cast<const uint8_t*>(doubleModule(closed->library));
        auto targetNt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
            target + reinterpret_cast<const IMAGE_DOS_HEADER*>(target)->e_lfanew);
        // The loader has overwritten these slots with real function addresses and the list still
        // ends in a zero. Each address must lie from the double's base up to, but not including,
        // base plus SizeOfImage.
        for (auto slot = reinterpret_cast<const uintptr_t*>(base + d->FirstThunk); *slot != 0;
             ++slot) {
            EXPECT_GE(*slot, reinterpret_cast<uintptr_t>(target)) << closed->dll;
            EXPECT_LT(*slot,
                      reinterpret_cast<uintptr_t>(target) + targetNt->OptionalHeader.SizeOfImage)
                << closed->dll;
        }
    }
}

// ---- The doubles -------------------------------------------------------------------------------

using RigDoubles = HostTest;

TEST_F(RigDoubles, ExportTheLibraryOrdinalsAndTheControlOrdinalsWithoutNames) {
    for (const ClosedLibrary& library : kClosedLibraries) {
        // The path comes from the loaded module, so the file parsed here is the very double that
        // the fixture is using.
        PeFile pe(modulePath(doubleModule(library.library)));
        ASSERT_TRUE(pe.valid()) << library.dll;
        EXPECT_EQ(pe.headers().FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
        EXPECT_THAT(pe.exportNames(), testing::IsEmpty()) << library.dll;
        // A copy, because the control ordinals are added to it. The sets are compared for
        // equality, so an extra export fails the test just as a missing one does.
        std::set<uint32_t> expected = library.ordinals;
        expected.insert(DOUBLE_ORDINAL_ATTACH);
        if (library.library == DOUBLE_NUVARO)
            expected.insert(DOUBLE_ORDINAL_DVD_SEND);
        EXPECT_EQ(pe.exportOrdinals(), expected) << library.dll;
    }
}

TEST_F(RigDoubles, PlainExportsPopTheirArgumentsOnlyInTheStdcallBuild) {
    struct PlainExport {
        // op is the number under which the double logs the call; argBytes is what a stdcall build
        // pops, four bytes for one argument and none for the hook functions.
        int library, ordinal, op, argBytes;
    };
    const PlainExport exports[] = {
        {DOUBLE_BRASTEL, 1, DOUBLE_CREATE_ENGINE, 4},
        {DOUBLE_BRASTEL, 2, DOUBLE_DESTROY_ENGINE, 4},
        {DOUBLE_VELUNOR, 1, DOUBLE_CREATE_MIXER, 4},
        {DOUBLE_VELUNOR, 2, DOUBLE_DESTROY_MIXER, 4},
        {DOUBLE_TAMSIC, 1, DOUBLE_INSTALL_HOOK, 0},
        {DOUBLE_TAMSIC, 2, DOUBLE_REMOVE_HOOK, 0},
        {DOUBLE_NUVARO, 1, DOUBLE_CREATE_DVD, 4},
        {DOUBLE_NUVARO, 2, DOUBLE_DESTROY_DVD, 4},
        {DOUBLE_TRESK, 1, DOUBLE_SET_CHANNEL_MODE, 4},
    };
    const bool calleePops = doublesVariant() == "stdcall";
    for (const PlainExport& e : exports) {
        SCOPED_TRACE(double_op_name(e.op));
        // Its address is the single argument for the exports that take one. The create functions
        // store their object through it; for the channel switch it is just a number, and the log
        // must show the same value for each.
        void* object = nullptr;
        std::vector<intptr_t> args;
        if (e.argBytes > 0)
            args.push_back(reinterpret_cast<intptr_t>(&object));
        StackCheck check;
        checkedCall(plainExport(doubleModule(e.library), e.ordinal), nullptr, args, true, &check);
        // The call is made as cdecl, where the caller removes the arguments, so whatever the
        // callee pops shows up as a difference. A one-argument export gives 4 in the stdcall build
        // and 0 otherwise; the hook functions give 0 in both.
        EXPECT_EQ(check.espDelta, calleePops ? e.argBytes : 0);
        EXPECT_TRUE(check.registersKept());
        const DoubleCall* logged = lastCallTo(e.op);
        ASSERT_NE(logged, nullptr);
        EXPECT_EQ(logged->argCount, e.argBytes / 4);
        if (e.argBytes > 0) {
            EXPECT_EQ(logged->args[0], reinterpret_cast<intptr_t>(&object));
        }
        // These are free functions, so the log has no object for them, unlike the interface
        // methods tested below.
        EXPECT_EQ(logged->self, nullptr);
    }
    // Nine exports are called and nine entries expected, so no call may log twice or trigger
    // another logged operation.
    EXPECT_EQ(doubles().logCount, static_cast<int>(std::size(exports)));
}

TEST_F(RigDoubles, EngineAndMixerAnswerTheDefaultScriptAndLogEveryCall) {
    PlaybackEngine* engine = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_BRASTEL), 1), nullptr,
                {reinterpret_cast<intptr_t>(&engine)}, true, nullptr);
    ASSERT_NE(engine, nullptr);
    // Scripts one path to fail: opening bad.avi returns 0, while a.avi, which is not listed, gets
    // the default answer 1.
    doubles().openResults[0] = {"C:\\media\\bad.avi", 0};
    int local = 0;

    EXPECT_EQ(engine->open(host(), "C:\\media\\a.avi", 0, 0), 1);
    EXPECT_EQ(engine->open(host(), "C:\\media\\bad.avi", 0, 0), 0);
    int32_t width = 0, height = 0;
    engine->control(ENGINE_PICTURE_SIZE, reinterpret_cast<intptr_t>(&width),
                    reinterpret_cast<intptr_t>(&height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(engine->control(ENGINE_LENGTH_MS, 0, 0), 60000);
    EXPECT_EQ(engine->control(ENGINE_AT_END, 0, 0), 0);
    EXPECT_EQ(engine->control(ENGINE_VOLUME, 100, 50), 0);
    EXPECT_EQ(engine->play(), 1);

    EXPECT_THAT(operations(DOUBLE_BRASTEL),
                ElementsAre("Brastel.createEngine", "Brastel.open", "Brastel.open",
                            "Brastel.control", "Brastel.control", "Brastel.control",
                            "Brastel.control", "Brastel.play"));
    const DoubleCall* open = callsTo(DOUBLE_ENGINE_OPEN).at(0);
    EXPECT_EQ(open->self, engine);
    EXPECT_STREQ(open->text, "C:\\media\\a.avi");
    EXPECT_EQ(open->args[0], reinterpret_cast<intptr_t>(host()));
    EXPECT_EQ(open->argCount, 4);
    // Control calls count from zero: picture size, length, at-end, then volume at index 3. Adding
    // a control call before the volume one shifts this index.
    const DoubleCall* volume = callsTo(DOUBLE_ENGINE_CONTROL).at(3);
    EXPECT_EQ(volume->args[0], ENGINE_VOLUME);
    EXPECT_EQ(volume->args[1], 100);
    EXPECT_EQ(volume->args[2], 50);
    // The entry stack pointer lies a little below this test's own frame.
    EXPECT_LT(open->stack, reinterpret_cast<uintptr_t>(&local));
    // The stack grows downwards, so the callee's entry pointer is below the address of local. The
    // 64 KiB limit catches a value that is smaller but does not belong to this frame's
    // neighbourhood.
    EXPECT_GT(open->stack, reinterpret_cast<uintptr_t>(&local) - 65536);

    MixerControl* mixer = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_VELUNOR), 1), nullptr,
                {reinterpret_cast<intptr_t>(&mixer)}, true, nullptr);
    ASSERT_NE(mixer, nullptr);
    // Tells the double to leave the first output alone. The two variables start with different
    // marker values, so an untouched first (0x1111) can be told from a written second (0xC000).
    doubles().mixerWritesFirst = 0;
    uint16_t first = 0x1111, second = 0x2222;
    // Through the vtable slot with the stack checked: thiscall, the callee pops four arguments.
    StackCheck check;
    // The object's first word points to its vtable. Calling through slot 1 by hand, rather than
    // through the C++ class, lets checkedCall measure the stack; the log check at the end proves
    // that the slot is the volume getter.
    void* const* vtable = *reinterpret_cast<void* const* const*>(mixer);
    checkedCall(vtable[1], mixer,
                {0, MIXER_WAVE_OUT, reinterpret_cast<intptr_t>(&first),
                 reinterpret_cast<intptr_t>(&second)},
                false, &check);
    EXPECT_TRUE(check.balanced()) << check.espDelta;
    EXPECT_EQ(first, 0x1111);
    EXPECT_EQ(second, 0xC000);
    EXPECT_EQ(lastCallTo(DOUBLE_MIXER_GET_VOLUME)->self, mixer);
}

TEST_F(RigDoubles, DvdTimeCodesAndAttributesCrossTheInterfaceIntact) {
    DvdNavigator* dvd = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_NUVARO), 1), nullptr,
                {reinterpret_cast<intptr_t>(&dvd)}, true, nullptr);
    ASSERT_NE(dvd, nullptr);
    doubles().dvdTotalTime = {1, 2, 3, 4};
    doubles().dvdCurrentTime = {0, 10, 20, 5};

    // totalTime through the declared hidden result pointer: right value, callee pops it.
    DvdTimeCode total = {};
    StackCheck check;
    void* const* vtable = *reinterpret_cast<void* const* const*>(dvd);
    // The caller supplies the result's address as the argument and the method must return that
    // same address. The direct call further down repeats this through the declared class, so slot
    // 18 and the declaration must agree.
    intptr_t returned =
        checkedCall(vtable[18], dvd, {reinterpret_cast<intptr_t>(&total)}, false, &check);
    EXPECT_EQ(returned, reinterpret_cast<intptr_t>(&total));
    EXPECT_TRUE(check.balanced()) << check.espDelta;
    EXPECT_EQ(total.hours, 1);
    EXPECT_EQ(total.minutes, 2);
    EXPECT_EQ(total.seconds, 3);
    EXPECT_EQ(total.frames, 4);
    DvdTimeCode again = {};
    EXPECT_EQ(dvd->totalTime(&again), &again);
    EXPECT_EQ(again.minutes, 2);

    const DvdTimeCode* now = dvd->currentTime();
    EXPECT_EQ(now->minutes, 10);
    EXPECT_EQ(now->seconds, 20);

    DvdVideoAttributes attributes = {};
    // Just the low byte of the result is compared, so the check does not depend on what the upper
    // bytes of the register hold.
    EXPECT_EQ(dvd->getVideoAttributes(&attributes) & 0xFF, 1);
    EXPECT_EQ(attributes.words[DVD_ATTR_WIDTH_WORD], 720u);
    EXPECT_EQ(attributes.words[DVD_ATTR_HEIGHT_WORD], 576u);

    dvd->playAtTime(DvdTimeCode{0, 1, 2, 3});
    // The four-byte structure travels by value in one stack slot. In little-endian order the bytes
    // 0, 1, 2, 3 read as 0x03020100, with hours in the lowest byte.
    EXPECT_EQ(lastCallTo(DOUBLE_DVD_PLAY_AT_TIME)->args[0], 0x03020100);
    dvd->setPath("D:\\");
    dvd->setPath(nullptr);
    auto paths = callsTo(DOUBLE_DVD_SET_PATH);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_STREQ(paths[0]->text, "D:\\");
    // A null path is logged through hasText, which keeps it distinct from an empty string.
    EXPECT_EQ(paths[1]->hasText, 0);

    HMENU menu = CreatePopupMenu();
    dvd->fillChapterMenu(menu, 2);
    // Asking for 2 on an empty menu gives three entries, and the one at position 2 has the command
    // base plus 2.
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemID(menu, 2), DVD_CHAPTER_COMMAND_BASE + 2);
    DestroyMenu(menu);
}

TEST_F(RigDoubles, ScriptedFaultsLookLikeMsvcThrowsAndAccessViolations) {
    PlaybackEngine* engine = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_BRASTEL), 1), nullptr,
                {reinterpret_cast<intptr_t>(&engine)}, true, nullptr);
    ASSERT_NE(engine, nullptr);
    struct Case {
        // onCall selects the call that faults: 0 means each call, 2 means just the second. That is
        // why the third case expects no exception first and the throw code after it.
        int kind, onCall;
        DWORD first, second; // exception codes of two calls in a row
    };
    const Case cases[] = {
        {DOUBLE_FAULT_MSVC_THROW, 0, 0xE06D7363, 0xE06D7363},
        {DOUBLE_FAULT_ACCESS_VIOLATION, 0, EXCEPTION_ACCESS_VIOLATION, EXCEPTION_ACCESS_VIOLATION},
        {DOUBLE_FAULT_MSVC_THROW, 2, 0, 0xE06D7363},
        {DOUBLE_FAULT_NONE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " on call " << c.onCall);
        // Each case must count from the start. The third expects the fault on its own second call
        // although four pauses came before it, and the count of 2 below needs an empty log.
        clearCalls();
        doubles().fault[DOUBLE_ENGINE_PAUSE] = {c.kind, c.onCall};
        EXPECT_EQ(osExceptionFrom([&] { engine->pause(); }), c.first);
        EXPECT_EQ(osExceptionFrom([&] { engine->pause(); }), c.second);
        EXPECT_EQ(countOf(DOUBLE_ENGINE_PAUSE), 2) << "a faulting call is logged first";
    }
    // Plain exports fault the same way, whatever their convention.
    doubles().fault[DOUBLE_SET_CHANNEL_MODE] = {DOUBLE_FAULT_MSVC_THROW, 0};
    EXPECT_EQ(osExceptionFrom([&] {
                  checkedCall(plainExport(doubleModule(DOUBLE_TRESK), 1), nullptr, {2}, true,
                              nullptr);
              }),
              0xE06D7363u);
}

TEST_F(RigDoubles, NavigatorMessagesReachTheWindowGivenToInit) {
    DvdNavigator* dvd = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_NUVARO), 1), nullptr,
                {reinterpret_cast<intptr_t>(&dvd)}, true, nullptr);
    ASSERT_NE(dvd, nullptr);
    // The messages scripted below name no window of their own, so they go to the one handed over
    // here; init must therefore come before play.
    dvd->init(host());
    EXPECT_EQ(doubles().dvdWindow, host());
    doubles().messages[0] = {DOUBLE_DVD_PLAY, 0, DVD_MSG_TITLE_CHANGED, 0, nullptr, 0, 0};
    // The 1 after the message number asks for posting, where the entry above has 0 for sending. A
    // sent message has been handled by the time play returns; a posted one waits in the queue
    // until pump dispatches it.
    doubles().messages[1] = {DOUBLE_DVD_PLAY, 0, DVD_MSG_ENDED, 1, nullptr, 0, 0};

    dvd->play();
    EXPECT_EQ(hostSaw(DVD_MSG_TITLE_CHANGED), 1) << "sent from inside play";
    EXPECT_EQ(hostSaw(DVD_MSG_ENDED), 0) << "posted, not yet dispatched";
    pump(0);
    EXPECT_EQ(hostSaw(DVD_MSG_ENDED), 1);

    // This control ordinal makes the double send a message at once, without any navigator
    // operation. It takes a cdecl pointer, so it must not be called through a stdcall type.
    auto sendNow = procAddress<intptr_t(DOUBLE_CDECL*)(uint32_t, int32_t)>(
        doubleModule(DOUBLE_NUVARO), MAKEINTRESOURCEA(DOUBLE_ORDINAL_DVD_SEND));
    ASSERT_NE(sendNow, nullptr);
    sendNow(DVD_MSG_TITLE_CHANGED, 0);
    EXPECT_EQ(hostSaw(DVD_MSG_TITLE_CHANGED), 2);
}

// ---- The fixture -------------------------------------------------------------------------------

using RigFixture = HostTest;

namespace {

// Stands in for vodHandleCommand: the channel switch double acts out what the test scripted
// for setChannelMode.
int VOD_CDECL entryCallingTheChannelSwitch(void*, int command, int, int) {
    // The command is passed on as the channel mode, so args[0] in the log tells which host call
    // led here. As a free function with no fixture to ask, it finds the double by module name.
    checkedCall(plainExport(GetModuleHandleA("Tresk.dll"), 1), nullptr, {command}, true, nullptr);
    return 1;
}

void CALLBACK sendEndedFromTimer(HWND window, UINT, UINT_PTR id, DWORD) {
    // Stopped before sending, so the timer fires once; a repeat would add notifications beyond the
    // three the test counts.
    KillTimer(window, id);
    SendMessageA(window, HostTest::kNotifyMessage, NOTIFY_ENDED, 0);
}

// Being stdcall, it removes its own 8 bytes of arguments. Called as cdecl, it serves as the
// mismatch that StackCheck has to report.
extern "C" int __stdcall addPoppingArguments(int a, int b) {
    return a + b;
}

extern "C" int __cdecl addLeavingArguments(int a, int b) {
    return a + b;
}

} // namespace

// Returns without restoring EBX, as a broken callee would.
extern "C" int __cdecl rigClobberEbx();
// Written in assembly because a compiler would save and restore EBX, which a callee must preserve
// on x86. The leading underscore is how 32-bit Windows decorates a cdecl name, so it must match
// the declaration above.
asm(".globl _rigClobberEbx\n_rigClobberEbx:\n    xorl %ebx, %ebx\n    xorl %eax, %eax\n    ret\n");

TEST_F(RigFixture, NotificationsAreRecordedAsSentOrPosted) {
    static const char name[] = "a.avi";
    // The 1 in second place ties both messages to the first channel switch call. Without that
    // limit the nested call(77) would send NOTIFY_OPENED again, and its handler would call once
    // more without end.
    doubles().messages[0] = {
        DOUBLE_SET_CHANNEL_MODE,         1, kNotifyMessage, 0, host(), NOTIFY_OPENED,
        reinterpret_cast<intptr_t>(name)};
    doubles().messages[1] = {DOUBLE_SET_CHANNEL_MODE, 1, kNotifyMessage, 1, host(),
                             NOTIFY_PLAYING,          0};
    int reentrantResult = -1;
    onNotification(NOTIFY_OPENED, [&](const Notification&) { reentrantResult = call(77); });
    replaceEntry(entryCallingTheChannelSwitch);

    // The path is: call(76) enters the replacement, the double logs 76 and sends NOTIFY_OPENED,
    // the host's window procedure runs the handler, and that makes call(77), which returns 1
    // before the outer call does. NOTIFY_PLAYING is still queued, hence one notification so far.
    EXPECT_EQ(call(76), 1);
    ASSERT_EQ(notifications().size(), 1u);
    EXPECT_EQ(notifications()[0].code, NOTIFY_OPENED);
    EXPECT_EQ(notifications()[0].text, "a.avi");
    EXPECT_TRUE(notifications()[0].sent);
    EXPECT_TRUE(notifications()[0].duringCall);
    EXPECT_EQ(reentrantResult, 1) << "the handler runs inside the host's window procedure";
    // The re-entrant call reached the double one level deeper on the same stack.
    auto switches = callsTo(DOUBLE_SET_CHANNEL_MODE);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0]->args[0], 76);
    EXPECT_EQ(switches[1]->args[0], 77);
    EXPECT_LT(switches[1]->stack, switches[0]->stack);

    pump(0);
    ASSERT_EQ(notifications().size(), 2u);
    EXPECT_EQ(notifications()[1].code, NOTIFY_PLAYING);
    EXPECT_FALSE(notifications()[1].sent);
    EXPECT_FALSE(notifications()[1].duringCall);

    // Sent from a timer callback that the fixture's own loop dispatched: still sent.
    SetTimer(host(), 1, 10, sendEndedFromTimer);
    // The wait ends as soon as the third notification arrives; the 2000 limit turns a lost timer
    // into a failure instead of a hang.
    ASSERT_TRUE(pumpUntil([&] { return notifications().size() == 3; }, 2000));
    EXPECT_EQ(notifications()[2].code, NOTIFY_ENDED);
    EXPECT_TRUE(notifications()[2].sent);
    EXPECT_FALSE(notifications()[2].duringCall);
    EXPECT_EQ(hostSaw(kNotifyMessage), 3);
    EXPECT_EQ(notificationsOf(NOTIFY_PLAYING).size(), 1u);
}

TEST_F(RigFixture, StackCheckCatchesACalleeThatPopsOrClobbers) {
    StackCheck check;
    EXPECT_EQ(checkedCall(reinterpret_cast<const void*>(&addLeavingArguments), nullptr, {2, 3},
                          true, &check),
              5);
    EXPECT_TRUE(check.balanced());
    EXPECT_TRUE(check.registersKept());

    EXPECT_EQ(checkedCall(reinterpret_cast<const void*>(&addPoppingArguments), nullptr, {2, 3},
                          true, &check),
              5);
    // Two int arguments make 8 bytes, popped by the callee although the caller expected to do it.
    // The result is still 5, so checkedCall survives the mismatch it measures.
    EXPECT_EQ(check.espDelta, 8) << "a stdcall callee under a cdecl call";

    checkedCall(reinterpret_cast<const void*>(&rigClobberEbx), nullptr, {}, true, &check);
    // The stack is in order here and a register is not, so the two checks have to be read
    // separately; balanced() alone would miss this callee.
    EXPECT_TRUE(check.balanced());
    EXPECT_FALSE(check.registersKept());
}

TEST_F(RigFixture, HostWindowHasTheRequestedClientSizeAndBackground) {
    RECT client;
    GetClientRect(host(), &client);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    EXPECT_EQ(client.right, kHostWidth);
    EXPECT_EQ(client.bottom, kHostHeight);
    EXPECT_TRUE(IsWindowVisible(host()));
    EXPECT_EQ(pixel(400, 300), kHostBackground);

    resizeHost(640, 360);
    GetClientRect(host(), &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 360);

    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, host(),
                                 nullptr, nullptr, nullptr);
    // The rectangle holds edges in the host's client coordinates, not sizes: left 10 plus width 30
    // gives right 40, and top 20 plus height 40 gives bottom 60.
    RECT r = childRect(child);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    // Window class names ignore case, so "Static" finds the child created as "STATIC". The next
    // line shows that an ordinary child is not mistaken for the video window.
    EXPECT_EQ(findWindow("Static"), child);
    EXPECT_EQ(videoWindow(), nullptr);
}

TEST_F(RigFixture, ReloadGivesAFreshPluginAndFreshDoubles) {
    // Permissions the host can set and read back; a fresh plug-in answers as it did at load.
    struct Flag {
        int setter, getter;
    };
    const Flag flags[] = {{VOD_SET_CONTEXT_MENU, VOD_GET_CONTEXT_MENU},
                          {VOD_SET_CLICK_TOGGLE, VOD_GET_CLICK_TOGGLE},
                          {VOD_SET_DBLCLICK_FULLSCREEN, VOD_GET_DBLCLICK_FULLSCREEN},
                          {VOD_SET_RANGE_MODE, VOD_GET_RANGE_MODE}};
    // The defaults are read from the plug-in rather than written down, so the test holds whatever
    // they are.
    std::vector<int> atLoad;
    for (const Flag& f : flags)
        atLoad.push_back(call(f.getter));
    // Each flag is set to the opposite of its default, so a value that survived the reload would
    // differ from atLoad.
    for (size_t i = 0; i < std::size(flags); ++i)
        call(flags[i].setter, atLoad[i] ? 0 : 1);

    PlaybackEngine* engine = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_BRASTEL), 1), nullptr,
                {reinterpret_cast<intptr_t>(&engine)}, true, nullptr);
    // Kept as a distance from the module's base, because the reloaded DLL may be mapped at another
    // address and the bare pointers could then differ.
    const uintptr_t firstEngineOffset = reinterpret_cast<uintptr_t>(engine) -
                                        reinterpret_cast<uintptr_t>(doubleModule(DOUBLE_BRASTEL));
    doubles().lengthMs = 5;

    reloadPlugin();
    ASSERT_NE(plugin(), nullptr);

    for (size_t i = 0; i < std::size(flags); ++i)
        EXPECT_EQ(call(flags[i].getter), atLoad[i]) << "getter " << flags[i].getter;
    // Must come before the engine is created below, since that call is logged. It also means that
    // the four getters above reached no double.
    EXPECT_EQ(doubles().logCount, 0);
    EXPECT_EQ(doubles().lengthMs, 60000) << "the script is back to its defaults";
    // The old pointer belongs to the double that was unloaded, so it is cleared before the fresh
    // one fills it in.
    engine = nullptr;
    checkedCall(plainExport(doubleModule(DOUBLE_BRASTEL), 1), nullptr,
                {reinterpret_cast<intptr_t>(&engine)}, true, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine) -
                  reinterpret_cast<uintptr_t>(doubleModule(DOUBLE_BRASTEL)),
              firstEngineOffset)
        << "the double hands out its first engine again";
}
