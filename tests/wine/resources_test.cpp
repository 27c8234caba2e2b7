// The resources qarnvod.dll carries: the context menu that VOD_LOAD_MENU loads and then walks by
// position, the window icon of the full-screen popup, and the version block. The DLL is loaded as
// a data file, so none of its imports has to be present.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "qarnvod.h"

namespace {

// The narrow literals of this program are code page 936; the wide ones must still be UTF-16, or
// every text comparison below compares against garbage.
static_assert(sizeof(wchar_t) == 2 && L"全屏"[0] == 0x5168 && L"全屏"[1] == 0x5C4F,
              "wide string literals are not UTF-16");

// qarnvod.dll from the folder above the test program's, mapped as data.
class PluginData {
  public:
    PluginData() {
        char exe[MAX_PATH] = {};
        DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
        path_.assign(exe, n);
        path_.erase(path_.find_last_of("\\/") + 1);
        path_ += "..\\qarnvod.dll";
        module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    ~PluginData() {
        if (module_)
            FreeLibrary(module_);
    }
    PluginData(const PluginData&) = delete;
    PluginData& operator=(const PluginData&) = delete;

    HMODULE module() const { return module_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    HMODULE module_ = nullptr;
};

const PluginData& plugin() {
    static PluginData data;
    return data;
}

HMODULE pluginModule() {
    HMODULE module = plugin().module();
    EXPECT_NE(module, nullptr) << "cannot load " << plugin().path() << " as data";
    return module;
}

struct ResourceBytes {
    BYTE* data = nullptr;
    DWORD size = 0;
};

ResourceBytes findResource(LPCSTR type, WORD id) {
    HMODULE module = pluginModule();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found)
        return {};
    return {static_cast<BYTE*>(LockResource(LoadResource(module, found))),
            SizeofResource(module, found)};
}

// ---- Menu 101 -----------------------------------------------------------------------------------

struct MenuNode {
    enum Kind { Item, Separator, Popup } kind;
    const wchar_t* text;
    UINT id;
    std::vector<MenuNode> children;
};

MenuNode item(const wchar_t* text, UINT id) {
    return {MenuNode::Item, text, id, {}};
}
MenuNode separator() {
    return {MenuNode::Separator, L"", 0, {}};
}
MenuNode popup(const wchar_t* text, std::vector<MenuNode> children) {
    return {MenuNode::Popup, text, 0, std::move(children)};
}

// The whole menu as the plug-in expects it; the DVD list popups each hold one placeholder item
// with no text.
const std::vector<MenuNode>& expectedMenu() {
    static const std::vector<MenuNode> menu = {
        popup(L"右键菜单",
              {
                  item(L"播放", VOD_MENU_PLAY),
                  item(L"暂停", VOD_MENU_PAUSE),
                  separator(),
                  popup(L"声道",
                        {
                            item(L"左声道", VOD_MENU_CHANNEL_LEFT),
                            item(L"右声道", VOD_MENU_CHANNEL_RIGHT),
                            item(L"立体音", VOD_MENU_CHANNEL_STEREO),
                            item(L"混合音", VOD_MENU_CHANNEL_MIXED),
                        }),
                  item(L"静音", VOD_MENU_MUTE),
                  separator(),
                  item(L"全屏   ", VOD_MENU_FULLSCREEN),
                  item(L"时间", VOD_MENU_TIME_DISPLAY),
                  separator(),
                  popup(L"DVD导航",
                        {
                            item(L"上一章节", VOD_MENU_DVD_PREVIOUS_CHAPTER),
                            item(L"下一章节", VOD_MENU_DVD_NEXT_CHAPTER),
                            separator(),
                            item(L"根菜单", VOD_MENU_DVD_ROOT_MENU),
                            item(L"标题菜单", VOD_MENU_DVD_TITLE_MENU),
                            separator(),
                            popup(L"标题", {item(L"", VOD_MENU_DVD_TITLE_BASE)}),
                            popup(L"章节", {item(L"", VOD_MENU_DVD_CHAPTER_BASE)}),
                            separator(),
                            popup(L"字幕", {item(L"", VOD_MENU_DVD_SUBTITLE_BASE)}),
                            popup(L"配音", {item(L"", VOD_MENU_DVD_AUDIO_BASE)}),
                        }),
              }),
    };
    return menu;
}

// Compares a loaded menu with the expected tree, position by position. `where` names the
// position path (e.g. "0/9/6") in failure messages.
void expectMenuMatches(HMENU menu, const std::vector<MenuNode>& expected,
                       const std::string& where) {
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size())) << "items in " << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const MenuNode& want = expected[i];
        const std::string at = where + "/" + std::to_string(i);
        wchar_t text[64] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = ARRAYSIZE(text);
        ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) << at;

        switch (want.kind) {
        case MenuNode::Separator:
            EXPECT_TRUE(info.fType & MFT_SEPARATOR) << at << " should be a separator";
            EXPECT_EQ(info.hSubMenu, nullptr) << at;
            break;
        case MenuNode::Item:
            EXPECT_EQ(info.wID, want.id) << at;
            EXPECT_EQ(info.hSubMenu, nullptr) << at;
            EXPECT_EQ(std::wstring(text), want.text) << at;
            // A placeholder with no text may come back typed as a separator; it is told apart
            // by its identifier, checked above.
            if (*want.text) {
                EXPECT_FALSE(info.fType & MFT_SEPARATOR) << at;
            }
            break;
        case MenuNode::Popup:
            EXPECT_EQ(std::wstring(text), want.text) << at;
            ASSERT_NE(info.hSubMenu, nullptr) << at << " should open a submenu";
            expectMenuMatches(info.hSubMenu, want.children, at);
            break;
        }
    }
}

TEST(ContextMenuResource, IsChinesePrc) {
    EXPECT_NE(FindResourceExA(pluginModule(), RT_MENU, MAKEINTRESOURCEA(VOD_RESOURCE_MENU),
                              MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED)),
              nullptr)
        << "menu 101 has no Chinese (PRC) version";
}

TEST(ContextMenuResource, HasTheItemsAtThePositionsThePluginUses) {
    HMENU menu = LoadMenuW(pluginModule(), MAKEINTRESOURCEW(VOD_RESOURCE_MENU));
    ASSERT_NE(menu, nullptr);
    expectMenuMatches(menu, expectedMenu(), "menu 101");
    DestroyMenu(menu);
}

// ---- Icon group 102 -----------------------------------------------------------------------------

#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved, type, count;
};
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

struct IconImage {
    int size, bits, colours;
};

// 32 x 32 for the window's icon, 16 x 16 for its small icon.
const IconImage kIconImages[] = {{32, 24, 0}, {16, 4, 16}};

int maskedBitmapBytes(int size, int bits) {
    auto rowBytes = [](int width, int bitsPerPixel) {
        return (width * bitsPerPixel + 31) / 32 * 4;
    };
    int palette = bits <= 8 ? (4 << bits) : 0;
    return static_cast<int>(sizeof(BITMAPINFOHEADER)) + palette + rowBytes(size, bits) * size +
           rowBytes(size, 1) * size;
}

TEST(IconResource, HasA32PixelTrueColourAndA16PixelSixteenColourImage) {
    ResourceBytes group = findResource(RT_GROUP_ICON, VOD_RESOURCE_ICON);
    ASSERT_NE(group.data, nullptr) << "no icon group 102";
    BYTE* dir = group.data;
    IconGroupHeader header;
    std::memcpy(&header, dir, sizeof header);
    ASSERT_EQ(header.type, 1) << "not an icon group";
    ASSERT_EQ(header.count, ARRAYSIZE(kIconImages));
    ASSERT_GE(group.size, sizeof header + header.count * sizeof(IconGroupEntry));

    for (size_t i = 0; i < ARRAYSIZE(kIconImages); ++i) {
        const IconImage& want = kIconImages[i];
        SCOPED_TRACE(std::to_string(want.size) + " x " + std::to_string(want.size));
        IconGroupEntry entry;
        std::memcpy(&entry, dir + sizeof header + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, want.size);
        EXPECT_EQ(entry.height, want.size);
        EXPECT_EQ(entry.colours, want.colours);
        EXPECT_EQ(entry.bitCount, want.bits);

        // The image the entry names: header, palette, colour bits and AND mask, nothing missing.
        ResourceBytes image = findResource(RT_ICON, entry.id);
        ASSERT_NE(image.data, nullptr) << "icon image " << entry.id << " is missing";
        // A copy: a reference to the packed member may not be aligned as a DWORD must be.
        EXPECT_EQ(image.size, static_cast<DWORD>(entry.bytes));
        BITMAPINFOHEADER bih;
        std::memcpy(&bih, image.data, sizeof bih);
        EXPECT_EQ(bih.biWidth, want.size);
        EXPECT_EQ(bih.biHeight, 2 * want.size) << "colour bitmap and AND mask";
        EXPECT_EQ(bih.biBitCount, want.bits);
        EXPECT_EQ(bih.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(static_cast<int>(image.size), maskedBitmapBytes(want.size, want.bits));

        // Windows picks this image when asked for an icon of this size, and can make one of it.
        EXPECT_EQ(LookupIconIdFromDirectoryEx(dir, TRUE, want.size, want.size, LR_DEFAULTCOLOR),
                  entry.id);
        HICON icon = CreateIconFromResourceEx(image.data, image.size, TRUE, 0x00030000, want.size,
                                              want.size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP mask = {};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        EXPECT_EQ(mask.bmWidth, want.size);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// ---- Version information ------------------------------------------------------------------------

// One block of a VS_VERSIONINFO tree: length, value length, type (1 = text), key, value and the
// child blocks, each starting on a 32-bit boundary from the start of the resource.
class VersionBlock {
  public:
    VersionBlock(const BYTE* resource, const BYTE* at) : resource_(resource), at_(at) {}

    const wchar_t* key() const { return reinterpret_cast<const wchar_t*>(at_ + 6); }
    const BYTE* value() const { return align(at_ + 6 + (std::wcslen(key()) + 1) * 2); }
    DWORD valueBytes() const { return word(4) == 1 ? word(2) * 2u : word(2); }
    std::wstring text() const { return reinterpret_cast<const wchar_t*>(value()); }

    std::optional<VersionBlock> child(const wchar_t* name) const {
        const BYTE* end = at_ + word(0);
        for (const BYTE* p = align(value() + valueBytes()); p < end;) {
            VersionBlock block(resource_, p);
            if (block.word(0) == 0)
                break;
            if (std::wcscmp(block.key(), name) == 0)
                return block;
            p = align(p + block.word(0));
        }
        return std::nullopt;
    }

  private:
    WORD word(int offset) const {
        WORD w;
        std::memcpy(&w, at_ + offset, sizeof w);
        return w;
    }
    const BYTE* align(const BYTE* p) const { return resource_ + ((p - resource_ + 3) & ~3); }

    const BYTE* resource_;
    const BYTE* at_;
};

// The release of the header this test was built with, as the resource's fixed part holds it.
constexpr DWORD kVersionMs = (QARNVOD_VERSION_MAJOR << 16) | QARNVOD_VERSION_MINOR;
constexpr DWORD kVersionLs = QARNVOD_VERSION_PATCH << 16;

std::wstring widened(const char* ascii) {
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

TEST(VersionResource, IsTheHeadersReleaseOfADll) {
    ResourceBytes res = findResource(RT_VERSION, VS_VERSION_INFO);
    ASSERT_NE(res.data, nullptr) << "no version resource";
    VersionBlock root(res.data, res.data);
    EXPECT_STREQ(root.key(), L"VS_VERSION_INFO");
    ASSERT_EQ(root.valueBytes(), sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, root.value(), sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed.dwFileVersionMS, kVersionMs);
    EXPECT_EQ(fixed.dwFileVersionLS, kVersionLs);
    EXPECT_EQ(fixed.dwProductVersionMS, kVersionMs);
    EXPECT_EQ(fixed.dwProductVersionLS, kVersionLs);
    EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST(VersionResource, DescribesThePlugInInItsTranslation) {
    ResourceBytes res = findResource(RT_VERSION, VS_VERSION_INFO);
    ASSERT_NE(res.data, nullptr) << "no version resource";
    VersionBlock root(res.data, res.data);
    auto varInfo = root.child(L"VarFileInfo");
    ASSERT_TRUE(varInfo);
    auto translation = varInfo->child(L"Translation");
    ASSERT_TRUE(translation);
    ASSERT_EQ(translation->valueBytes(), 4u);
    WORD pair[2];
    std::memcpy(pair, translation->value(), sizeof pair);
    EXPECT_EQ(pair[0], 0x0409) << "language";
    EXPECT_EQ(pair[1], 1200) << "code page (Unicode)";

    // The strings live in the table named after the translation, where version readers look.
    wchar_t tableName[9];
    swprintf(tableName, ARRAYSIZE(tableName), L"%04X%04X", pair[0], pair[1]);
    auto fileInfo = root.child(L"StringFileInfo");
    ASSERT_TRUE(fileInfo);
    auto table = fileInfo->child(tableName);
    ASSERT_TRUE(table) << "no string table " << tableName;

    const std::wstring version = widened(QARNVOD_VERSION);
    struct Field {
        const wchar_t* key;
        std::wstring value;
    };
    const Field fields[] = {
        {L"CompanyName", L"qarnvod developers"},
        {L"FileDescription", L"qarnvod video-on-demand playback plug-in"},
        {L"FileVersion", version},
        {L"InternalName", L"qarnvod.dll"},
        {L"OriginalFilename", L"qarnvod.dll"},
        {L"ProductName", L"qarnvod"},
        {L"ProductVersion", version},
    };
    for (const Field& field : fields) {
        auto value = table->child(field.key);
        ASSERT_TRUE(value) << "no " << field.key;
        EXPECT_EQ(value->text(), field.value) << field.key;
    }
}

} // namespace
