// The window's settings in the registry: seven REG_BINARY values with their exact names and bytes
// under HKEY_CURRENT_USER\SOFTWARE\Orlambe\Veltrane, read back through the backend, and a value of
// another type or size that gives its own default alone. Written and checked with the raw Win32
// registry calls, so that the backend is not its own witness.
#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

#include "SettingsStore.h"
#include "WindowSettings.h"
#include "WindowsApi.h"

using Unit1::SettingBytes;
using Unit1::TWindowBounds;
using Unit1::TWindowSettings;

namespace {

constexpr const wchar_t* kKeyPath = L"SOFTWARE\\Orlambe\\Veltrane";

// The settings of a user who has changed every one of them.
TWindowSettings changedSettings()
{
    TWindowSettings settings;
    settings.WindowState = 2;
    settings.WindowBounds = {-47, 300, 1024, 0x12345678};
    settings.GridLines = 1;
    settings.View.ColumnWidths = {1, 2, 3, 4, 5, 6, 150, -1, 0x01020304, 0, 255, 256};
    settings.View.ShowErased = 0;
    settings.View.ShowTapeHeaderSizes = 1;
    settings.View.SortType = 0x8005;
    return settings;
}

struct RawValue {
    const wchar_t* name;
    SettingBytes bytes;
};

// changedSettings() as the registry must hold it, little-endian, written out by hand.
const std::vector<RawValue>& changedValues()
{
    static const std::vector<RawValue> values = {
        {L"WindowState", {2}},
        {L"WindowPosition",
         {0xD1, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}},
        {L"ListView1.GridLines", {1}},
        {L"ListView1.Columns.Width",
         {1,   0, 0, 0, 2,    0,    0,    0,    3, 0, 0, 0, 4, 0, 0, 0, 5,    0, 0, 0, 6, 0, 0, 0,
          150, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 1, 0, 0}},
        {L"Options.flag_ShowErased", {0}},
        {L"Options.flag_ShowTapeHeaderSizes", {1}},
        {L"Options.flag_SortType", {0x05, 0x80}},
    };
    return values;
}

bool operator==(const TWindowSettings& a, const TWindowSettings& b)
{
    return a.WindowState == b.WindowState && a.WindowBounds == b.WindowBounds && a.GridLines == b.GridLines &&
           a.View.ColumnWidths == b.View.ColumnWidths && a.View.ShowErased == b.View.ShowErased &&
           a.View.ShowTapeHeaderSizes == b.View.ShowTapeHeaderSizes && a.View.SortType == b.View.SortType;
}

const TWindowBounds kScreenDefault = Unit1::DefaultWindowBounds(1920, 1080);

class RegistryWindows : public ::testing::Test {
protected:
    // Every test starts as the first run of the program: no Orlambe key at all.
    void SetUp() override { removeProductKeys(); }
    void TearDown() override { removeProductKeys(); }

    static void removeProductKeys()
    {
        const LONG result = RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Orlambe");
        ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
    }

    static void save(const TWindowSettings& settings)
    {
        const auto store = Unit1::createSettingsStore();
        ASSERT_TRUE(store->openKey()) << store->errorText();
        for (const auto& value : Unit1::EncodeSettings(settings))
            ASSERT_TRUE(store->writeValue(value.Name, value.Bytes)) << store->errorText();
        ASSERT_TRUE(store->closeKey());
    }

    static TWindowSettings load()
    {
        const auto store = Unit1::createSettingsStore();
        EXPECT_TRUE(store->openKey()) << store->errorText();
        const TWindowSettings settings = Unit1::DecodeSettings(*store, kScreenDefault);
        EXPECT_TRUE(store->closeKey());
        return settings;
    }

    // The product's key opened with the raw API; nullptr when it does not exist.
    static HKEY openRaw(REGSAM access)
    {
        HKEY key = nullptr;
        return RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
    }

    static void setRaw(const wchar_t* name, DWORD type, const SettingBytes& bytes)
    {
        const HKEY key = openRaw(KEY_SET_VALUE);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(RegistryWindows, SavingWritesTheSevenBinaryValuesWithTheirExactBytes)
{
    save(changedSettings());

    const HKEY key = openRaw(KEY_READ);
    ASSERT_NE(key, nullptr) << "no key HKEY_CURRENT_USER\\SOFTWARE\\Orlambe\\Veltrane";
    DWORD subkeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 7u);
    for (const RawValue& expected : changedValues()) {
        SCOPED_TRACE(std::string(expected.name, expected.name + std::wcslen(expected.name)));
        DWORD type = 0;
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueExW(key, expected.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS)
            << "missing value";
        SettingBytes bytes(size);
        ASSERT_EQ(RegQueryValueExW(key, expected.name, nullptr, &type, bytes.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(bytes, expected.bytes);
    }
    RegCloseKey(key);
}

TEST_F(RegistryWindows, WhatWasSavedLoadsBack)
{
    save(changedSettings());
    EXPECT_TRUE(load() == changedSettings());

    // Values put there by hand, as another copy of the program would have left them.
    for (const RawValue& value : changedValues())
        setRaw(value.name, REG_BINARY, value.bytes);
    EXPECT_TRUE(load() == changedSettings());
}

TEST_F(RegistryWindows, TheFirstRunCreatesTheKeyEmptyAndLoadsTheDefaults)
{
    ASSERT_EQ(openRaw(KEY_READ), nullptr);
    const TWindowSettings loaded = load();
    TWindowSettings defaults;
    defaults.WindowBounds = kScreenDefault;
    EXPECT_TRUE(loaded == defaults);
    EXPECT_EQ(loaded.WindowBounds, (TWindowBounds{662, 328, 595, 424}));

    const HKEY key = openRaw(KEY_READ);
    ASSERT_NE(key, nullptr);
    DWORD values = 99;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 0u);
    RegCloseKey(key);
}

// One value replaced by hand; the setting it holds, and that one only, takes the default unless
// the value still reads as raw bytes of its own size.
struct StoredValue {
    const char* name;
    const wchar_t* value;
    DWORD type;
    SettingBytes bytes;
    void (*expect)(TWindowSettings&); // turns changedSettings() into what must load
};

void PrintTo(const StoredValue& stored, std::ostream* out) { *out << stored.name; }

void boundsDefault(TWindowSettings& s) { s.WindowBounds = kScreenDefault; }
void stateDefault(TWindowSettings& s) { s.WindowState = 0; }
void gridDefault(TWindowSettings& s) { s.GridLines = 0; }
void widthsDefault(TWindowSettings& s) { s.View.ColumnWidths = Unit1::DefaultColumnWidths; }
void erasedDefault(TWindowSettings& s) { s.View.ShowErased = 1; }
void headersDefault(TWindowSettings& s) { s.View.ShowTapeHeaderSizes = 0; }
void sortDefault(TWindowSettings& s) { s.View.SortType = 0x0001; }
void stateOne(TWindowSettings& s) { s.WindowState = 1; }
void sortRaw(TWindowSettings& s) { s.View.SortType = 0x0402; }
void boundsRaw(TWindowSettings& s) { s.WindowBounds = {0x00410041, 0x00420042, 0x00000000, 0x00000000}; }

// The bytes of a registry string: UTF-16 code units, with the terminating NUL.
SettingBytes utf16(const std::wstring& text)
{
    SettingBytes bytes;
    for (const wchar_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

class StoredOtherwise : public RegistryWindows, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(StoredOtherwise, GivesTheDefaultOfThatValueAlone)
{
    save(changedSettings());
    setRaw(GetParam().value, GetParam().type, GetParam().bytes);
    TWindowSettings expected = changedSettings();
    GetParam().expect(expected);
    const TWindowSettings loaded = load();
    EXPECT_TRUE(loaded == expected);
    EXPECT_EQ(loaded.WindowBounds, expected.WindowBounds);
    EXPECT_EQ(loaded.View.SortType, expected.View.SortType);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredOtherwise,
    ::testing::Values(
        // A string whose bytes are as many as the value's own is still a string.
        StoredValue{"PositionAsString", L"WindowPosition", REG_SZ, utf16(L"1234567"), boundsDefault},
        StoredValue{"PositionAsExpandString", L"WindowPosition", REG_EXPAND_SZ, utf16(L"%PATH%\\"), boundsDefault},
        StoredValue{"PositionOf8Bytes", L"WindowPosition", REG_BINARY, SettingBytes(8, 1), boundsDefault},
        StoredValue{"PositionOf17Bytes", L"WindowPosition", REG_BINARY, SettingBytes(17, 1), boundsDefault},
        StoredValue{"StateAsNumber", L"WindowState", REG_DWORD, {1, 0, 0, 0}, stateDefault},
        StoredValue{"StateOfNoBytes", L"WindowState", REG_BINARY, {}, stateDefault},
        StoredValue{"GridLinesAsString", L"ListView1.GridLines", REG_SZ, utf16(L""), gridDefault},
        StoredValue{"WidthsOf47Bytes", L"ListView1.Columns.Width", REG_BINARY, SettingBytes(47, 9), widthsDefault},
        StoredValue{"WidthsOf49Bytes", L"ListView1.Columns.Width", REG_BINARY, SettingBytes(49, 9), widthsDefault},
        StoredValue{"ErasedAsNumber", L"Options.flag_ShowErased", REG_DWORD, {0, 0, 0, 0}, erasedDefault},
        StoredValue{"HeadersOf2Bytes", L"Options.flag_ShowTapeHeaderSizes", REG_BINARY, {1, 1}, headersDefault},
        StoredValue{"SortAsNumber", L"Options.flag_SortType", REG_DWORD, {0x02, 0x04, 0, 0}, sortDefault},
        StoredValue{"SortAsEmptyString", L"Options.flag_SortType", REG_SZ, utf16(L""), sortDefault},
        StoredValue{"SortAsEmptyExpandString", L"Options.flag_SortType", REG_EXPAND_SZ, utf16(L""), sortDefault},
        // Any other type holds raw bytes, and they read when their size is right.
        StoredValue{"StateOfTypeNone", L"WindowState", REG_NONE, {1}, stateOne},
        StoredValue{"SortOfTypeNone", L"Options.flag_SortType", REG_NONE, {0x02, 0x04}, sortRaw},
        StoredValue{"PositionAsMultiString",
                    L"WindowPosition",
                    REG_MULTI_SZ,
                    {0x41, 0, 0x41, 0, 0x42, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                    boundsRaw}),
    [](const ::testing::TestParamInfo<StoredValue>& stored) { return std::string(stored.param.name); });

TEST_F(RegistryWindows, WritingWithoutAnOpenKeyFailsAndSaysWhy)
{
    const auto store = Unit1::createSettingsStore();
    EXPECT_FALSE(store->writeValue("WindowState", {0}));
    EXPECT_FALSE(store->errorText().empty());
    SettingBytes bytes;
    EXPECT_FALSE(store->readValue("WindowState", bytes));
    EXPECT_EQ(openRaw(KEY_READ), nullptr);
}

} // namespace
