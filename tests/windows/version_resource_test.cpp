// Reads back what the built exes tell Windows about themselves: the version
// resource from the project's number, the icon and the manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the built exes as files, without running them, and checks the resources embedded in them.
// The table of exes feeds both parameterized tests, so each exe goes through each test. One test
// copies the version block into memory and queries it there; the other maps the exe as a data
// module and copies the manifest text out before unloading it.
struct BuiltExe {
    const char* path;
    const char* fileName;
};

const BuiltExe BUILT_EXES[] = {
    {ORVESSA_EXE, "orvessa.exe"},
    {ORVESSA_DATA_EXE, "orvessa-data.exe"},
};

// The exe's whole version block, or an empty one.
std::vector<char> ReadVersionBlock(const char* path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<char> block(size);
    // A zero size ends the test before the second call; a failed read clears the zero-filled
    // buffer, so callers need only check empty().
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data())) {
        block.clear();
    }
    return block;
}

// One string of the U.S. English, Unicode table; "" when it is missing.
std::string ReadVersionString(std::vector<char>& block, const char* name)
{
    std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    // On success value points into block itself, so nothing is freed here and the returned string
    // is a copy.
    if (!VerQueryValueA(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value) {
        return "";
    }
    return std::string(value);
}

// The text of the manifest the loader reads (resource 1 of type 24).
std::string ReadManifest(HMODULE module)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* text = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // The length comes from the resource's size, as its text need not end in a zero byte. The copy
    // outlives the module.
    return text ? std::string(text, SizeofResource(module, found)) : std::string();
}

class VersionResourceTest : public testing::TestWithParam<BuiltExe> {};

}  // namespace

TEST_P(VersionResourceTest, SaysTheProjectVersionAndNames)
{
    const BuiltExe& exe = GetParam();
    std::vector<char> block = ReadVersionBlock(exe.path);
    // Stops here, since the queries below need a block to look in.
    ASSERT_FALSE(block.empty()) << exe.path << " has no version resource";

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first: version 1.2.3 gives 0x00010002 here and 0x00030000 for
    // the low half.
    const DWORD expectedHigh = MAKELONG(ORVESSA_VERSION_MINOR, ORVESSA_VERSION_MAJOR);
    const DWORD expectedLow = MAKELONG(0, ORVESSA_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, expectedHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, expectedLow);
    EXPECT_EQ(fixed->dwProductVersionMS, expectedHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, expectedLow);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    EXPECT_EQ(ReadVersionString(block, "FileVersion"), ORVESSA_VERSION);
    EXPECT_EQ(ReadVersionString(block, "ProductVersion"), ORVESSA_VERSION);
    EXPECT_EQ(ReadVersionString(block, "ProductName"), "Orvessa");
    EXPECT_EQ(ReadVersionString(block, "OriginalFilename"), exe.fileName);
    EXPECT_NE(ReadVersionString(block, "FileDescription"), "");
    // Searching backwards from position 0 can match only at the start, so the result is 0 or npos.
    EXPECT_EQ(ReadVersionString(block, "LegalCopyright").rfind("Copyright", 0), 0u);
}

TEST_P(VersionResourceTest, CarriesTheIconAndTheManifest)
{
    const BuiltExe& exe = GetParam();
    // Mapped as data, the exe gives up its resources but none of its code runs.
    HMODULE module = LoadLibraryExA(exe.path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << exe.path;

    // Both icon sizes, the 48 px one and the 256 px one, are in the group.
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr) << "no icon group";
    for (int side : {48, 256}) {
        HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON, side, side, 0));
        ICONINFO info = {};
        BITMAP picture = {};
        ASSERT_NE(icon, nullptr) << side << " px";
        ASSERT_TRUE(GetIconInfo(icon, &info));
        // A monochrome icon has no colour bitmap, and its mask is twice the icon's height, so only
        // the width is compared.
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
        EXPECT_EQ(picture.bmWidth, side);
        // GetIconInfo made these bitmaps for the caller; DestroyIcon does not free them.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }

    std::string manifest = ReadManifest(module);
    FreeLibrary(module);
    ASSERT_NE(manifest, "") << "no manifest";
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    for (const char* system : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                               "1f676c76-80e1-4239-95bb-83d0f6d0da78", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
        EXPECT_NE(manifest.find(system), std::string::npos) << "no supportedOS " << system;
    }
    // DPI-unaware, so a scaled display enlarges the 800 x 600 window.
    EXPECT_NE(manifest.find(">false</dpiAware>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Exes, VersionResourceTest, testing::ValuesIn(BUILT_EXES),
                         [](const testing::TestParamInfo<BuiltExe>& info) {
                             // Names go by position in BUILT_EXES: a new first row would take the
                             // name Program, and a third row would repeat DataTool, though names
                             // in a suite must be unique.
                             return info.index == 0 ? std::string("Program") : std::string("DataTool");
                         });
