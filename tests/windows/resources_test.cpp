// The resources linked into wirlo.scr, read back from its PE resource
// directory: what the configure dialog, the saver class and the display
// settings ask for, and the same bytes the Linux build embeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/user/resource_file.h"

#include "wirlo_version.h"

// Reads wirlo.scr as plain bytes, without any Windows call, and checks what is found there. The
// suite loads the file once: LoadPe takes the headers apart, PeResources flattens the resource
// tree into a map, and AsResFile writes that map out again as a .res file for the resource reader.
// EmbeddedResources builds the same kind of map from the Linux build's data, so the two can be
// compared entry by entry. Version data and imported DLL names have small parsers of their own.
// Malformed input ends in an exception from the parsers.
extern const unsigned char EMBEDDED_RESOURCES[];
extern const size_t EMBEDDED_RESOURCES_SIZE;

// (type, name, language) of a resource with numeric type and name.
typedef std::tuple<int, int, int> ResourceKey;
// Kept in order of type, then name, then language, which is also the order in which AsResFile
// writes the records.
typedef std::map<ResourceKey, std::vector<uint8_t>> ResourceMap;

struct PeImage {
    std::vector<uint8_t> bytes;
    struct Section {
        // LoadPe fills these by position, so their order must match its initialiser.
        uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
    };
    std::vector<Section> sections;
    // An RVA is an address in the loaded image, not a place in the file; RvaToOffset converts it.
    uint32_t resourceRva = 0, resourceSize = 0;
    uint32_t importRva = 0;
    uint32_t subsystem = 0;
};

// Reads a little-endian number of up to four bytes, starting with the highest: the bytes 0B 02
// give 0x20B.
static uint32_t Read(const std::vector<uint8_t>& b, size_t at, int size)
{
    // Compared by subtraction, because at + size could wrap round for a huge offset and pass.
    if (at > b.size() || (size_t)size > b.size() - at)
        throw std::runtime_error("read past the end of the image");
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | b[at + i];
    return value;
}

static PeImage LoadPe(const std::string& path)
{
    PeImage pe;
    std::ifstream in(path, std::ios::binary);
    pe.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that could not be opened has no bytes and stops here. The 64 bytes cover the DOS
    // header, whose last field, at 0x3C, is read next.
    if (pe.bytes.size() < 64 || pe.bytes[0] != 'M' || pe.bytes[1] != 'Z')
        throw std::runtime_error("not an executable: " + path);
    uint32_t header = Read(pe.bytes, 0x3C, 4);
    if (Read(pe.bytes, header, 4) != 0x00004550)
        throw std::runtime_error("no PE signature");
    // These offsets count from the signature: 4 bytes of it, then a 20-byte file header, so the
    // optional header starts at 24.
    uint32_t sectionCount = Read(pe.bytes, header + 6, 2);
    uint32_t optionalSize = Read(pe.bytes, header + 20, 2);
    size_t optional = header + 24;
    // Must come before the directories are read: they start at 112 only in a 64-bit optional
    // header, and at 96 in a 32-bit one.
    if (Read(pe.bytes, optional, 2) != 0x20B)
        throw std::runtime_error("not a 64-bit image");
    pe.subsystem = Read(pe.bytes, optional + 68, 2);
    pe.importRva = Read(pe.bytes, optional + 112 + 1 * 8, 4);
    // The resource table is data directory 2 of a PE32+ optional header.
    pe.resourceRva = Read(pe.bytes, optional + 112 + 2 * 8, 4);
    pe.resourceSize = Read(pe.bytes, optional + 112 + 2 * 8 + 4, 4);
    // The section table follows the optional header, whose length is taken from the file because
    // it can vary.
    size_t table = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        size_t s = table + 40 * i;
        // The fields are listed in the order of Section, not in file order, where the virtual size
        // at 8 comes before the address at 12.
        pe.sections.push_back({Read(pe.bytes, s + 12, 4), Read(pe.bytes, s + 8, 4),
                               Read(pe.bytes, s + 20, 4), Read(pe.bytes, s + 16, 4)});
    }
    return pe;
}

// Finds the section that holds the address and keeps the distance from its start. With a section
// at address 0x5000 stored at 0x3000, the address 0x5010 becomes 0x3010.
static size_t RvaToOffset(const PeImage& pe, uint32_t rva)
{
    // The first comparison keeps the unsigned subtraction from wrapping. The larger size is used
    // because either can exceed the other: stored data is padded, and memory can extend past it.
    for (const PeImage::Section& s : pe.sections)
        if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize))
            return s.rawOffset + (rva - s.virtualAddress);
    throw std::runtime_error("address outside every section");
}

// Entries of one directory of the resource tree: (id, offset of what it
// points at, whether that is a subdirectory). Named entries are skipped:
// every resource of this program is numbered.
struct DirectoryEntry {
    int id;
    // Counted from the root of the resource tree, neither an RVA nor a file offset.
    uint32_t target;
    bool isDirectory;
};

static std::vector<DirectoryEntry> ReadDirectory(const PeImage& pe, size_t root, uint32_t at)
{
    size_t d = root + at;
    uint32_t named = Read(pe.bytes, d + 12, 2), numbered = Read(pe.bytes, d + 14, 2);
    std::vector<DirectoryEntry> entries;
    // Named entries come first in the table, so starting at their count skips them. The entries
    // are 8 bytes each, after a 16-byte header.
    for (uint32_t i = named; i < named + numbered; ++i) {
        uint32_t name = Read(pe.bytes, d + 16 + 8 * i, 4);
        uint32_t target = Read(pe.bytes, d + 16 + 8 * i + 4, 4);
        // The top bit marks a subdirectory and the rest is the offset: 0x80000030 is a directory
        // at 0x30.
        entries.push_back({(int)(name & 0xFFFF), target & 0x7FFFFFFF, (target >> 31) != 0});
    }
    EXPECT_EQ(named, 0u) << "a resource with a name instead of a number";
    return entries;
}

// The tree has three levels, type, name and language, and the id met at each level becomes one
// part of the key.
static ResourceMap PeResources(const PeImage& pe)
{
    ResourceMap map;
    size_t root = RvaToOffset(pe, pe.resourceRva);
    for (const DirectoryEntry& type : ReadDirectory(pe, root, 0)) {
        for (const DirectoryEntry& name : ReadDirectory(pe, root, type.target)) {
            for (const DirectoryEntry& language : ReadDirectory(pe, root, name.target)) {
                size_t leaf = root + language.target;
                // Unlike the offsets inside the tree, the leaf gives its data as an RVA, so it has
                // to go through the section table.
                size_t data = RvaToOffset(pe, Read(pe.bytes, leaf, 4));
                uint32_t size = Read(pe.bytes, leaf + 4, 4);
                // The vector is built from bare iterators, which check nothing, so the range is
                // tested first.
                if (data + size > pe.bytes.size())
                    throw std::runtime_error("resource data past the end of the image");
                map[ResourceKey(type.id, name.id, language.id)] =
                    std::vector<uint8_t>(pe.bytes.begin() + data, pe.bytes.begin() + data + size);
            }
        }
    }
    return map;
}

static ResourceMap EmbeddedResources()
{
    ResourceMap map;
    ByteSpan file = {EMBEDDED_RESOURCES, EMBEDDED_RESOURCES_SIZE};
    size_t offset = 0;
    ResourceRecord r;
    // The reader moves offset on to the next record itself and returns false when there are no
    // more.
    while (UserNextResourceRecord(file, &offset, &r)) {
        if (r.type == 0 && r.name == 0)
            continue;  // the empty record that opens every .res file
        map[ResourceKey(r.type, r.name, r.language)] =
            std::vector<uint8_t>(r.data.data, r.data.data + r.data.size);
    }
    return map;
}

// The .scr's resources laid out as a .res file, so that the reader used on
// Linux answers the questions about them.
static std::vector<uint8_t> AsResFile(const ResourceMap& map)
{
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) { out.push_back((uint8_t)v), out.push_back((uint8_t)(v >> 8)); };
    auto dword = [&](uint32_t v) { word(v & 0xFFFF), word(v >> 16); };
    for (const auto& [key, data] : map) {
        // The 32 is the length of this header: 8 bytes of sizes, 8 for type and name, 16 for the
        // remaining fields. 0xFFFF before a type or name says that a number follows, not text.
        dword((uint32_t)data.size()), dword(32);
        word(0xFFFF), word((uint32_t)std::get<0>(key)), word(0xFFFF), word((uint32_t)std::get<1>(key));
        dword(0), word(0), word((uint32_t)std::get<2>(key)), dword(0), dword(0);
        out.insert(out.end(), data.begin(), data.end());
        // Each header must start on a multiple of four, while the size field keeps the unpadded
        // length: 5 bytes of data get 3 zeros after them.
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

class WirloScr : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order matters, as each step reads the result of the one before.
        Image = LoadPe(WIRLO_SCR);
        Resources = PeResources(Image);
        ResFile = AsResFile(Resources);
    }
    // The span only points into ResFile, which therefore must not change while a span is in use.
    static ByteSpan File() { return {ResFile.data(), ResFile.size()}; }
    static PeImage Image;
    static ResourceMap Resources;
    static std::vector<uint8_t> ResFile;
};
PeImage WirloScr::Image;
ResourceMap WirloScr::Resources;
std::vector<uint8_t> WirloScr::ResFile;

TEST_F(WirloScr, ResourcesMatchTheLinuxBuildByteForByte)
{
    ResourceMap embedded = EmbeddedResources();
    ASSERT_FALSE(Resources.empty());
    // Equal counts, together with finding each embedded key below, also show that wirlo.scr holds
    // no resource the Linux build lacks.
    EXPECT_EQ(Resources.size(), embedded.size());
    for (const auto& [key, data] : embedded) {
        auto found = Resources.find(key);
        ASSERT_NE(found, Resources.end()) << "type " << std::get<0>(key) << " name "
                                          << std::get<1>(key) << " missing from wirlo.scr";
        EXPECT_EQ(found->second, data) << "type " << std::get<0>(key) << " name "
                                       << std::get<1>(key) << " differs";
    }
}

TEST_F(WirloScr, ResourcesAllInUsEnglish)
{
    // Later lookups name language 1033 in their keys and would miss a resource filed under another
    // one.
    for (const auto& entry : Resources)
        EXPECT_EQ(std::get<2>(entry.first), 1033)
            << "type " << std::get<0>(entry.first) << " name " << std::get<1>(entry.first);
}

TEST_F(WirloScr, DisplayNameIsStringOne)
{
    char name[32];
    EXPECT_EQ(UserReadResourceString(File(), 1, name, sizeof name), 5);
    EXPECT_STREQ(name, "Wirlo");
    int blocks = 0;
    // A string block holds 16 strings, and the first covers ids 0 to 15. With only one block
    // present, probing ids within that range is enough to show that string 1 stands alone.
    for (const auto& entry : Resources)
        blocks += std::get<0>(entry.first) == RES_TYPE_STRING;
    EXPECT_EQ(blocks, 1) << "no other string block";
    for (unsigned id : {0u, 2u, 3u, 15u})
        EXPECT_EQ(UserReadResourceString(File(), id, name, sizeof name), 0) << id;
}

// The template's bytes are the Linux build's (above), whose reading the
// resource reader's own tests check field by field; here it must be found
// where the dialog box procedure looks and read the same.
TEST_F(WirloScr, ConfigureDialogTemplateReadsAsTheLinuxBuildsDoes)
{
    ByteSpan data, embedded;
    ASSERT_TRUE(UserFindResourceData(File(), RES_TYPE_DIALOG, 2003, &data));
    ASSERT_TRUE(UserFindResourceData({EMBEDDED_RESOURCES, EMBEDDED_RESOURCES_SIZE}, RES_TYPE_DIALOG,
                                 2003, &embedded));
    DialogTemplate d, e;
    ASSERT_TRUE(UserParseDialogTemplate(data, &d));
    ASSERT_TRUE(UserParseDialogTemplate(embedded, &e));
    EXPECT_EQ(d.style, e.style);
    // Tying the fields into tuples compares position and size in one check.
    EXPECT_EQ(std::tie(d.x, d.y, d.cx, d.cy), std::tie(e.x, e.y, e.cx, e.cy));
    EXPECT_STREQ(d.title, "Wirlo");
    EXPECT_STREQ(d.face, e.face);
    // Must stop the test on failure, because items[0] is read below.
    ASSERT_EQ(d.itemCount, 1);
    ASSERT_EQ(e.itemCount, 1);
    EXPECT_EQ(d.items[0].id, 1) << "IDOK";
    EXPECT_EQ(std::tie(d.items[0].x, d.items[0].y, d.items[0].cx, d.items[0].cy),
              std::tie(e.items[0].x, e.items[0].y, e.items[0].cx, e.items[0].cy));
    EXPECT_STREQ(d.items[0].title.text, "OK");
}

TEST_F(WirloScr, IconGroupHoldsOne32Pixel16ColourImage)
{
    auto group = Resources.find(ResourceKey(RES_TYPE_GROUP_ICON, 100, 1033));
    ASSERT_NE(group, Resources.end());
    const std::vector<uint8_t>& g = group->second;
    // The exact size also makes the direct reads of g[6] to g[8] valid.
    ASSERT_EQ(g.size(), 6u + 14u) << "a header and one entry";
    EXPECT_EQ(Read(g, 2, 2), 1u) << "an icon, not a cursor";
    EXPECT_EQ(Read(g, 4, 2), 1u);
    EXPECT_EQ(g[6], 32) << "width";
    EXPECT_EQ(g[7], 32) << "height";
    EXPECT_EQ(g[8], 16) << "colours";
    EXPECT_EQ(Read(g, 10, 2), 1u) << "planes";
    EXPECT_EQ(Read(g, 12, 2), 4u) << "bits per pixel";
    // In a resource the entry ends with the id of the image, where an .ico file would have a file
    // offset. The id leads to the icon resource with the pixels.
    int imageId = (int)Read(g, 18, 2);
    auto image = Resources.find(ResourceKey(RES_TYPE_ICON, imageId, 1033));
    ASSERT_NE(image, Resources.end());
    const std::vector<uint8_t>& bitmap = image->second;
    EXPECT_EQ(Read(g, 14, 4), bitmap.size());
    EXPECT_EQ(Read(bitmap, 0, 4), 40u);
    EXPECT_EQ(Read(bitmap, 4, 4), 32u);
    EXPECT_EQ(Read(bitmap, 8, 4), 64u) << "colour rows and mask rows";
    EXPECT_EQ(Read(bitmap, 14, 2), 4u);
    // Header, 16-colour palette, 4-bit colour rows, 1-bit mask rows.
    EXPECT_EQ(bitmap.size(), 40u + 16 * 4 + 32 * 16 + 32 * 4);
    uint32_t argb[ICON_MAX_SIZE * ICON_MAX_SIZE];
    int width, height;
    ASSERT_TRUE(UserDecodeGroupIcon(File(), 100, argb, &width, &height));
    int transparent = 0;
    // The top byte is alpha, and 0 there means fully transparent.
    for (int i = 0; i < width * height; ++i)
        transparent += argb[i] >> 24 == 0;
    EXPECT_GT(transparent, 0) << "the mask leaves a transparent background";
}

TEST_F(WirloScr, ManifestDeclaresPerMonitorDpiAwareness)
{
    auto manifest = Resources.find(ResourceKey(24, 1, 1033));
    ASSERT_NE(manifest, Resources.end());
    std::string text(manifest->second.begin(), manifest->second.end());
    // The tag is left open in the search text because attributes may follow its name.
    EXPECT_NE(text.find("<dpiAware"), std::string::npos);
    EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(text.find(">PerMonitorV2,PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_EQ(text.find("Common-Controls"), std::string::npos);
}

// One node of a version resource: its key, its value's bytes, and whether
// the value is text (UTF-16) rather than binary.
struct VersionNode {
    std::string key;
    std::vector<uint8_t> value;
    // Also decides the unit of the stored value length: UTF-16 units for text, bytes for binary.
    bool isText;
};

// Stops at a zero unit or at end, and turns a unit above 0xFF into '?'. *next is the place just
// after the terminator; without one it lies beyond end, so it must be checked before use.
static std::string Utf16ToAscii(const std::vector<uint8_t>& b, size_t at, size_t end, size_t* next)
{
    std::string text;
    size_t i = at;
    for (; i + 1 < end && (b[i] || b[i + 1]); i += 2)
        text += b[i + 1] ? '?' : (char)b[i];
    *next = i + 2;
    return text;
}

// Walks the VS_VERSIONINFO tree, filing every node under its path of keys
// ("StringFileInfo/040904B0/FileVersion").
static void ReadVersionNodes(const std::vector<uint8_t>& b, size_t at, size_t end,
                             const std::string& parent, std::map<std::string, VersionNode>* out)
{
    while (at + 6 <= end) {
        size_t length = Read(b, at, 2), valueLength = Read(b, at + 2, 2);
        bool isText = Read(b, at + 4, 2) == 1;
        // A length below 6 could not even cover the node's header, and a length of 0 would keep
        // the loop in place for ever.
        if (length < 6 || at + length > end)
            throw std::runtime_error("a version node runs past its parent");
        size_t value;
        std::string key = Utf16ToAscii(b, at + 6, at + length, &value);
        // Values start on a multiple of four. The root's key VS_VERSION_INFO takes 32 bytes with
        // its terminator, after a 6-byte header, so 38 is rounded up to 40.
        value = (value + 3) & ~(size_t)3;
        size_t valueBytes = isText ? valueLength * 2 : valueLength;
        if (value + valueBytes > at + length)
            throw std::runtime_error("a version value runs past its node");
        std::string path = parent.empty() ? key : parent + "/" + key;
        (*out)[path] = {key, std::vector<uint8_t>(b.begin() + value, b.begin() + value + valueBytes),
                        isText};
        size_t children = (value + valueBytes + 3) & ~(size_t)3;
        // The children fill what is left of this node. A leaf has no room left for another header,
        // so the call returns at once.
        ReadVersionNodes(b, children, at + length, path, out);
        at = (at + length + 3) & ~(size_t)3;
    }
}

// A missing or binary value comes back as a placeholder, so the comparison fails with the name in
// its message.
static std::string TextValue(const std::map<std::string, VersionNode>& nodes, const std::string& name)
{
    auto found = nodes.find("VS_VERSION_INFO/StringFileInfo/040904B0/" + name);
    if (found == nodes.end() || !found->second.isText)
        return "<no " + name + ">";
    size_t ignored;
    return Utf16ToAscii(found->second.value, 0, found->second.value.size(), &ignored);
}

TEST_F(WirloScr, VersionResourceCarriesTheBuildsVersion)
{
    auto resource = Resources.find(ResourceKey(16, 1, 1033));
    ASSERT_NE(resource, Resources.end()) << "no version resource";
    const std::vector<uint8_t>& v = resource->second;
    std::map<std::string, VersionNode> nodes;
    ReadVersionNodes(v, 0, v.size(), "", &nodes);
    // Needed before the lookup below, since operator[] would quietly add an empty node for a
    // missing key.
    ASSERT_TRUE(nodes.count("VS_VERSION_INFO"));

    const std::vector<uint8_t>& fixed = nodes["VS_VERSION_INFO"].value;
    ASSERT_EQ(fixed.size(), 52u) << "VS_FIXEDFILEINFO";
    EXPECT_EQ(Read(fixed, 0, 4), 0xFEEF04BDu) << "signature";
    // Each half packs two 16-bit numbers: version 1.2.3 gives 0x00010002 here and 0x00030000 in
    // low.
    const uint32_t high = WIRLO_VERSION_MAJOR << 16 | WIRLO_VERSION_MINOR;
    const uint32_t low = (uint32_t)WIRLO_VERSION_PATCH << 16;
    EXPECT_EQ(Read(fixed, 8, 4), high) << "file version";
    EXPECT_EQ(Read(fixed, 12, 4), low);
    EXPECT_EQ(Read(fixed, 16, 4), high) << "product version";
    EXPECT_EQ(Read(fixed, 20, 4), low);
    EXPECT_EQ(Read(fixed, 32, 4), 0x40004u) << "for Windows NT";
    EXPECT_EQ(Read(fixed, 36, 4), 1u) << "an application";

    EXPECT_EQ(TextValue(nodes, "ProductName"), "Wirlo");
    EXPECT_EQ(TextValue(nodes, "FileDescription"), "Wirlo");
    EXPECT_EQ(TextValue(nodes, "FileVersion"), WIRLO_VERSION);
    EXPECT_EQ(TextValue(nodes, "ProductVersion"), WIRLO_VERSION);
    EXPECT_EQ(TextValue(nodes, "OriginalFilename"), "wirlo.scr");
    EXPECT_NE(TextValue(nodes, "LegalCopyright").find("MIT"), std::string::npos);

    auto translation = nodes.find("VS_VERSION_INFO/VarFileInfo/Translation");
    ASSERT_NE(translation, nodes.end());
    ASSERT_EQ(translation->second.value.size(), 4u);
    EXPECT_EQ(Read(translation->second.value, 0, 2), 0x409u) << "US English";
    // 0x409 and 1200, which is 0x4B0, together spell 040904B0, the string block that TextValue
    // reads.
    EXPECT_EQ(Read(translation->second.value, 2, 2), 1200u) << "Unicode";
}

// Names of the DLLs the loader must find for wirlo.scr.
static std::set<std::string> ImportedDlls(const PeImage& pe)
{
    std::set<std::string> names;
    // The import table has no count; it ends at an entry whose name address is zero. Entries are
    // 20 bytes, with that address at 12.
    for (size_t d = RvaToOffset(pe, pe.importRva);; d += 20) {
        uint32_t nameRva = Read(pe.bytes, d + 12, 4);
        if (nameRva == 0)
            break;
        std::string name;
        // Read checks the bounds before the body takes the same byte directly. Upper case is used
        // because Windows ignores case in DLL names and the expected set is written that way.
        for (size_t c = RvaToOffset(pe, nameRva); Read(pe.bytes, c, 1) != 0; ++c)
            name += (char)std::toupper(pe.bytes[c]);
        names.insert(name);
    }
    return names;
}

TEST_F(WirloScr, GuiProgramNeedingOnlyWindowsOwnDlls)
{
    EXPECT_EQ(Image.subsystem, 2u) << "the Windows GUI subsystem: no console window";
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                          "OPENGL32.DLL", "GLU32.DLL", "MSVCRT.DLL",
                                          "ADVAPI32.DLL"};
    std::set<std::string> imported = ImportedDlls(Image);
    // Also keeps the loop below from passing on an empty list.
    EXPECT_TRUE(imported.count("OPENGL32.DLL"));
    for (const std::string& dll : imported)
        EXPECT_TRUE(system.count(dll)) << dll << " does not come with Windows";
}
