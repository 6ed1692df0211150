// The resource reader against the resources the build compiled from
// saver/wirlo.rc, against hand-made files, and against damaged copies of both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/user/resource_file.h"

extern const unsigned char EMBEDDED_RESOURCES[];
extern const size_t EMBEDDED_RESOURCES_SIZE;

static ByteSpan Module()
{
    return {EMBEDDED_RESOURCES, EMBEDDED_RESOURCES_SIZE};
}

static ByteSpan SpanOf(const std::vector<uint8_t>& bytes)
{
    return {bytes.data(), bytes.size()};
}

// --- Building small .res files by hand -----------------------------------

static void PutWord(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

static void PutDword(std::vector<uint8_t>& out, uint32_t v)
{
    PutWord(out, (uint16_t)v);
    PutWord(out, (uint16_t)(v >> 16));
}

static void Align(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

static void PutRecord(std::vector<uint8_t>& out, uint16_t type, uint16_t name,
                      const std::vector<uint8_t>& data)
{
    PutDword(out, (uint32_t)data.size());
    PutDword(out, 32);
    PutWord(out, 0xFFFF), PutWord(out, type);
    PutWord(out, 0xFFFF), PutWord(out, name);
    PutDword(out, 0), PutWord(out, 0x1030), PutWord(out, 1033);
    PutDword(out, 0), PutDword(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    Align(out);
}

static std::vector<uint8_t> StringBlock(const std::vector<std::u16string>& strings)
{
    std::vector<uint8_t> block;
    for (int i = 0; i < 16; ++i) {
        std::u16string s = i < (int)strings.size() ? strings[i] : u"";
        PutWord(block, (uint16_t)s.size());
        for (char16_t c : s)
            PutWord(block, c);
    }
    return block;
}

// --- The module's own resources ------------------------------------------

TEST(UserModuleResources, HoldsExactlyTheSixRecordsInUsEnglish)
{
    std::set<std::pair<int, int>> found;
    size_t offset = 0;
    ResourceRecord record;
    while (UserNextResourceRecord(Module(), &offset, &record)) {
        if (record.type == 0 && record.name == 0 && record.data.size == 0)
            continue;  // the file's leading empty record
        EXPECT_FALSE(record.typeNamed || record.nameNamed);
        EXPECT_EQ(record.language, 1033) << record.type << "/" << record.name;
        found.insert({record.type, record.name});
    }
    EXPECT_EQ(offset, Module().size) << "every byte belongs to a record";
    std::set<std::pair<int, int>> expected = {
        {RES_TYPE_ICON, 1}, {RES_TYPE_DIALOG, 2003}, {RES_TYPE_STRING, 1},
        {RES_TYPE_GROUP_ICON, 100}, {24, 1}, {16, 1}};  // 24: the manifest, 16: the version
    EXPECT_EQ(found, expected);
}

TEST(UserModuleResources, DisplayNameIsStringOneAndTheOnlyString)
{
    char name[64] = "x";
    EXPECT_EQ(UserReadResourceString(Module(), 1, name, sizeof name), 5);
    EXPECT_STREQ(name, "Wirlo");
    for (unsigned id : {0u, 2u, 15u, 16u, 17u, 2003u, 65535u, 65536u}) {
        char other[8] = "x";
        EXPECT_EQ(UserReadResourceString(Module(), id, other, sizeof other), 0) << id;
        EXPECT_STREQ(other, "") << id;
    }
}

TEST(UserModuleResources, StringIsCutToTheBuffer)
{
    struct Case {
        int size;
        int stored;
        const char* text;
    } cases[] = {{6, 5, "Wirlo"}, {5, 4, "Wirl"}, {2, 1, "W"}, {1, 0, ""}};
    for (const Case& c : cases) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(UserReadResourceString(Module(), 1, buffer, c.size), c.stored) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer of " << c.size;
    }
    char untouched = '#';
    EXPECT_EQ(UserReadResourceString(Module(), 1, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
}

// A parsed template laid out again as the resource compiler lays out a
// DIALOG statement: every field the reader keeps goes back where it was.
static void PutText(std::vector<uint8_t>& out, const char* text)
{
    for (const char* c = text; *c; ++c)
        PutWord(out, (uint8_t)*c);  // the module's texts are ASCII
    PutWord(out, 0);
}

static void PutName(std::vector<uint8_t>& out, const DialogName& name)
{
    if (!name.present)
        PutWord(out, 0);
    else if (!name.text[0])
        PutWord(out, 0xFFFF), PutWord(out, name.ordinal);
    else
        PutText(out, name.text);
}

static std::vector<uint8_t> LaidOutAgain(const DialogTemplate& d)
{
    std::vector<uint8_t> out;
    PutDword(out, d.style), PutDword(out, d.exStyle);
    PutWord(out, (uint16_t)d.itemCount);
    PutWord(out, d.x), PutWord(out, d.y), PutWord(out, d.cx), PutWord(out, d.cy);
    PutName(out, d.menu);
    PutName(out, d.windowClass);
    PutText(out, d.title);
    if (d.style & 0x40) {  // DS_SETFONT
        PutWord(out, d.pointSize);
        PutText(out, d.face);
    }
    for (int i = 0; i < d.itemCount; ++i) {
        const DialogItem& item = d.items[i];
        Align(out);
        PutDword(out, item.style), PutDword(out, item.exStyle);
        PutWord(out, item.x), PutWord(out, item.y), PutWord(out, item.cx), PutWord(out, item.cy);
        PutWord(out, item.id);
        PutName(out, item.windowClass);
        PutName(out, item.title);
        PutWord(out, 0);  // no creation data
    }
    return out;
}

// What wirlo.rc says the template holds is read from the compiled bytes
// themselves: the reader must keep all of them, and the dialog must be the
// one the program expects, captioned with the display name and holding OK.
TEST(UserModuleResources, ConfigureDialogTemplateIsReadWhole)
{
    ByteSpan data;
    ASSERT_TRUE(UserFindResourceData(Module(), RES_TYPE_DIALOG, 2003, &data));
    DialogTemplate d;
    ASSERT_TRUE(UserParseDialogTemplate(data, &d));
    EXPECT_EQ(LaidOutAgain(d), std::vector<uint8_t>(data.data, data.data + data.size));

    char name[64];
    UserReadResourceString(Module(), 1, name, sizeof name);
    EXPECT_STREQ(d.title, name);
    EXPECT_NE(d.style & 0x40u, 0u) << "DS_SETFONT: laid out in its font's units";
    ASSERT_EQ(d.itemCount, 1);
    EXPECT_EQ(d.items[0].id, 1) << "IDOK";
    EXPECT_TRUE(d.items[0].windowClass.present);
    EXPECT_EQ(d.items[0].windowClass.ordinal, DIALOG_CLASS_BUTTON);
    EXPECT_STREQ(d.items[0].title.text, "OK");
}

TEST(UserModuleResources, IconIsA32PixelRingOnTransparency)
{
    uint32_t argb[ICON_MAX_SIZE * ICON_MAX_SIZE];
    int width = 0, height = 0;
    ASSERT_TRUE(UserDecodeGroupIcon(Module(), 100, argb, &width, &height));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    int opaque = 0;
    std::set<uint32_t> colours;
    for (int i = 0; i < width * height; ++i) {
        uint32_t alpha = argb[i] >> 24;
        EXPECT_TRUE(alpha == 0 || alpha == 0xFF) << i;
        if (alpha == 0) {
            EXPECT_EQ(argb[i], 0u) << "transparent pixels carry no colour";
            continue;
        }
        ++opaque;
        colours.insert(argb[i]);
    }
    for (int corner : {0, 31, 32 * 31, 32 * 32 - 1})
        EXPECT_EQ(argb[corner] >> 24, 0u) << corner;
    EXPECT_EQ(argb[16 * 32 + 16] >> 24, 0u) << "a ring is open in the middle";
    EXPECT_GT(opaque, 32 * 32 / 5);
    EXPECT_LT(opaque, 32 * 32 * 4 / 5);
    for (uint32_t hue : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu})
        EXPECT_TRUE(colours.count(hue)) << std::hex << hue;
    EXPECT_FALSE(UserDecodeGroupIcon(Module(), 1, argb, &width, &height)) << "1 is no group";
    EXPECT_FALSE(UserDecodeGroupIcon(Module(), 101, argb, &width, &height));
}

// --- Hand-made files -----------------------------------------------------

TEST(ResourceStrings, Utf16BecomesUtf8)
{
    std::vector<uint8_t> file;
    PutRecord(file, RES_TYPE_STRING, 1, StringBlock({u"", u"Gr\u00FC\u00DFe", u"\u20AC5"}));
    // String 20 lives in block 2 at index 4: a pair of surrogates, then a lone one.
    PutRecord(file, RES_TYPE_STRING, 2,
              StringBlock({u"", u"", u"", u"", u"\U0001F600!\xD800x"}));
    struct Case {
        unsigned id;
        int size;
        const char* text;
    } cases[] = {
        {1, 64, "Gr\xC3\xBC\xC3\x9F" "e"},
        {1, 4, "Gr"},  // the two-byte u-umlaut does not fit in what is left
        {1, 5, "Gr\xC3\xBC"},
        {2, 64, "\xE2\x82\xAC" "5"},
        {2, 3, ""},
        {20, 64, "\xF0\x9F\x98\x80!\xEF\xBF\xBDx"},
        {0, 64, ""},
        {3, 64, ""},
        {21, 64, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        int n = UserReadResourceString(SpanOf(file), c.id, buffer, c.size);
        EXPECT_STREQ(buffer, c.text) << c.id << " into " << c.size;
        EXPECT_EQ(n, (int)std::strlen(c.text)) << c.id << " into " << c.size;
    }
}

TEST(ResourceStrings, CountsRunningPastTheBlockFindNothing)
{
    std::vector<uint8_t> block;
    PutWord(block, 0);
    PutWord(block, 40);  // string 1 claims 40 units
    PutWord(block, 'A');
    std::vector<uint8_t> file;
    PutRecord(file, RES_TYPE_STRING, 1, block);
    char buffer[64] = "x";
    EXPECT_EQ(UserReadResourceString(SpanOf(file), 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(UserReadResourceString(SpanOf(file), 5, buffer, sizeof buffer), 0);
}

TEST(DialogTemplates, ExtendedAndOversizedTemplatesAreRefused)
{
    std::vector<uint8_t> extended;
    PutWord(extended, 1), PutWord(extended, 0xFFFF);
    extended.resize(64, 0);
    DialogTemplate d;
    EXPECT_FALSE(UserParseDialogTemplate(SpanOf(extended), &d));

    std::vector<uint8_t> crowded;
    PutDword(crowded, 0), PutDword(crowded, 0);
    PutWord(crowded, DIALOG_MAX_ITEMS + 1);
    crowded.resize(4096, 0);
    EXPECT_FALSE(UserParseDialogTemplate(SpanOf(crowded), &d));
}

TEST(DialogTemplates, NamedClassMenuAndLongTitle)
{
    std::vector<uint8_t> t;
    PutDword(t, 0x80000000u), PutDword(t, 0);
    PutWord(t, 0);                          // no items
    PutWord(t, 1), PutWord(t, 2), PutWord(t, 3), PutWord(t, 4);
    PutWord(t, 0xFFFF), PutWord(t, 77);     // menu 77
    for (char16_t c : std::u16string(u"Klasse"))
        PutWord(t, c);
    PutWord(t, 0);
    for (int i = 0; i < 300; ++i)           // a title longer than the record keeps
        PutWord(t, 'T');
    PutWord(t, 0);
    DialogTemplate d;
    ASSERT_TRUE(UserParseDialogTemplate(SpanOf(t), &d));
    EXPECT_EQ(d.menu.ordinal, 77);
    EXPECT_STREQ(d.windowClass.text, "Klasse");
    EXPECT_EQ(std::string(d.title), std::string(DIALOG_TEXT_BYTES - 1, 'T'));
    EXPECT_EQ(d.pointSize, 0);
    EXPECT_EQ(d.cy, 4);
}

// --- Damaged copies ------------------------------------------------------

// Everything a loader may ask of a file, on bytes that may be damaged. The
// copy has exactly the file's size, so that a read past it shows under the
// address sanitizer this test is built with.
struct Answers {
    bool string, dialog, icon;
    std::string text;
};

static Answers AskEverything(const std::vector<uint8_t>& bytes)
{
    ByteSpan file = SpanOf(bytes);
    Answers a;
    char text[64];
    a.string = UserReadResourceString(file, 1, text, sizeof text) > 0;
    a.text = text;
    ByteSpan data;
    DialogTemplate d;
    a.dialog = UserFindResourceData(file, RES_TYPE_DIALOG, 2003, &data) &&
               UserParseDialogTemplate(data, &d);
    static uint32_t argb[ICON_MAX_SIZE * ICON_MAX_SIZE];
    int w, h;
    a.icon = UserDecodeGroupIcon(file, 100, argb, &w, &h);
    size_t offset = 0;
    ResourceRecord record;
    while (UserNextResourceRecord(file, &offset, &record))
        EXPECT_LE(record.data.data + record.data.size, file.data + file.size);
    return a;
}

// Where each of the module's records ends, by type.
static size_t EndOfRecord(uint16_t type)
{
    size_t offset = 0;
    ResourceRecord record;
    while (UserNextResourceRecord(Module(), &offset, &record))
        if (record.type == type)
            return (size_t)(record.data.data + record.data.size - Module().data);
    return SIZE_MAX;
}

TEST(DamagedResources, TruncatedCopiesFindOnlyWhatTheyStillHold)
{
    std::vector<uint8_t> whole(Module().data, Module().data + Module().size);
    size_t stringEnd = EndOfRecord(RES_TYPE_STRING);
    size_t dialogEnd = EndOfRecord(RES_TYPE_DIALOG);
    size_t iconEnd = std::max(EndOfRecord(RES_TYPE_ICON), EndOfRecord(RES_TYPE_GROUP_ICON));
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
        cut.shrink_to_fit();
        Answers a = AskEverything(cut);
        EXPECT_EQ(a.string, n >= stringEnd) << n;
        if (a.string) {
            EXPECT_EQ(a.text, "Wirlo") << n;
        }
        EXPECT_EQ(a.dialog, n >= dialogEnd) << n;
        EXPECT_EQ(a.icon, n >= iconEnd) << n;
    }
}

// The module's file with the record of one type moved to the end and its data
// cut to n bytes, the file ending right there: a reader that trusts the
// record's contents beyond its stated size reads outside the copy.
static std::vector<uint8_t> WithRecordCutLast(uint16_t type, size_t n, size_t* fullSize)
{
    std::vector<uint8_t> file;
    ResourceRecord record, moved = {};
    size_t offset = 0;
    while (UserNextResourceRecord(Module(), &offset, &record)) {
        std::vector<uint8_t> data(record.data.data, record.data.data + record.data.size);
        if (record.type == type)
            moved = record;
        else
            PutRecord(file, record.type, record.name, data);
    }
    *fullSize = moved.data.size;
    PutRecord(file, moved.type, moved.name,
              std::vector<uint8_t>(moved.data.data, moved.data.data + std::min(n, moved.data.size)));
    file.resize(file.size() - (4 - std::min(n, moved.data.size) % 4) % 4);
    file.shrink_to_fit();
    return file;
}

TEST(DamagedResources, RecordsCutShortAtTheEndOfTheFile)
{
    for (uint16_t type : {RES_TYPE_ICON, RES_TYPE_GROUP_ICON, RES_TYPE_DIALOG, RES_TYPE_STRING}) {
        size_t full = 0;
        WithRecordCutLast(type, 0, &full);
        ASSERT_GT(full, 0u) << type;
        for (size_t n = 0; n <= full; ++n) {
            Answers a = AskEverything(WithRecordCutLast(type, n, &full));
            if (type == RES_TYPE_ICON || type == RES_TYPE_GROUP_ICON) {
                EXPECT_EQ(a.icon, n == full) << type << " cut to " << n;
            } else if (type == RES_TYPE_DIALOG) {
                EXPECT_EQ(a.dialog, n == full) << "cut to " << n;
            } else if (a.string) {
                EXPECT_EQ(a.text, "Wirlo") << "cut to " << n;
            }
        }
    }
}

// Every byte of the file overwritten in turn, and every question asked of
// the result. There is nothing to expect of the answers: the test fails only
// through the address sanitizer, which this program is built with, when a
// read falls outside the damaged copy.
TEST(DamagedResources, OverwrittenBytesNeverReadOutside)
{
    std::vector<uint8_t> whole(Module().data, Module().data + Module().size);
    for (size_t i = 0; i < whole.size(); ++i) {
        for (uint8_t value : {0x00, 0x7F, 0xFF}) {
            std::vector<uint8_t> damaged = whole;
            damaged[i] = value;
            AskEverything(damaged);
        }
    }
}
