/*
 * Walks a compiled resource file held in memory and decodes its strings, dialog templates and
 * icons into plain structs and buffers the caller owns. Every parser pulls its fields through a
 * cursor that remembers failure, so it can read a run of fields and test the result once at the
 * end. Lookups go record by record from the start of the file, and the span they yield points into
 * the file's own bytes, which must outlive it. An icon takes two lookups: the group names an
 * image, and the image is then found by that number. No state is kept between calls.
 */
#include "platform/user/resource_file.h"

#include <cstring>

// A read cursor that fails for good once a read would leave the span.
struct Reader {
    ByteSpan span;
    size_t at;
    // Once false it stays false: later reads yield 0 and consume nothing, so a caller may check it
    // after a whole group of fields, but must check it before relying on them.
    bool ok;
};

static Reader StartReading(ByteSpan span, size_t at = 0)
{
    return {span, at, at <= span.size};
}

static bool Has(const Reader& r, size_t bytes)
{
    // Compares with the bytes left rather than adding to at, so a huge count cannot wrap around;
    // the test of at keeps the subtraction from wrapping.
    return r.ok && r.at <= r.span.size && bytes <= r.span.size - r.at;
}

static uint16_t ReadWord(Reader& r)
{
    if (!Has(r, 2)) {
        r.ok = false;
        return 0;
    }
    uint16_t value = (uint16_t)(r.span.data[r.at] | r.span.data[r.at + 1] << 8);
    r.at += 2;
    return value;
}

static uint32_t ReadDword(Reader& r)
{
    // Two statements fix the order of the reads, low word first; within a single expression the
    // compiler could call them either way round.
    uint32_t low = ReadWord(r);
    uint32_t high = ReadWord(r);
    return low | high << 16;
}

static void Skip(Reader& r, size_t bytes)
{
    if (!Has(r, bytes))
        r.ok = false;
    else
        r.at += bytes;
}

// Records and dialog items start on four-byte boundaries of the span.
static void AlignDword(Reader& r)
{
    // At offset 6 the pad is 2; at 8 it is 0, thanks to the outer remainder.
    size_t pad = (4 - r.at % 4) % 4;
    if (r.at + pad > r.span.size)
        r.ok = false;
    else
        r.at += pad;
}

// Stores the whole character or nothing; an unchanged at tells the caller that it did not fit.
// U+20AC becomes the three bytes E2 82 AC.
static size_t AppendUtf8(uint32_t code, char* out, size_t at, size_t room)
{
    char bytes[4];
    size_t n;
    if (code < 0x80) {
        bytes[0] = (char)code, n = 1;
    } else if (code < 0x800) {
        bytes[0] = (char)(0xC0 | code >> 6), bytes[1] = (char)(0x80 | (code & 0x3F)), n = 2;
    } else if (code < 0x10000) {
        bytes[0] = (char)(0xE0 | code >> 12), bytes[1] = (char)(0x80 | (code >> 6 & 0x3F));
        bytes[2] = (char)(0x80 | (code & 0x3F)), n = 3;
    } else {
        bytes[0] = (char)(0xF0 | code >> 18), bytes[1] = (char)(0x80 | (code >> 12 & 0x3F));
        bytes[2] = (char)(0x80 | (code >> 6 & 0x3F)), bytes[3] = (char)(0x80 | (code & 0x3F));
        n = 4;
    }
    if (at + n > room)
        return at;
    std::memcpy(out + at, bytes, n);
    return at + n;
}

// Converts count UTF-16 units at r into UTF-8 in out (room bytes, including
// the terminator), up to the first character that does not fit whole; an
// unpaired surrogate becomes U+FFFD. Returns the bytes stored.
static size_t ReadUtf16(Reader& r, size_t count, char* out, size_t room)
{
    size_t at = 0;
    // One byte is kept back for the terminator. With no room at all nothing is stored, yet the
    // units are still consumed.
    if (room == 0)
        out = nullptr;
    else
        --room;
    for (size_t i = 0; i < count && r.ok; ++i) {
        uint32_t code = ReadWord(r);
        // A pair must lie wholly within count. The low half is read on a copy, so a unit that is
        // no low surrogate stays unread and is decoded by itself next time round. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < count) {
            Reader peek = r;
            uint32_t low = ReadWord(peek);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                r = peek, ++i;
            }
        }
        if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        // Clearing out when the buffer is full stops a later, shorter character from being stored
        // after the gap, while the loop runs on so that the cursor still ends after the last unit.
        if (r.ok && out) {
            size_t after = AppendUtf8(code, out, at, room);
            if (after == at)
                out[at] = '\0', out = nullptr;  // full: the rest is cut off
            at = after;
        }
    }
    if (out)
        out[at] = '\0';
    return at;
}

// A zero-terminated UTF-16 string.
static void ReadUtf16Z(Reader& r, char* out, size_t room)
{
    // Measures the string on a copy first, so a missing terminator fails before anything is
    // written to out.
    Reader scan = r;
    size_t count = 0;
    while (scan.ok && ReadWord(scan) != 0)
        ++count;
    if (!scan.ok) {
        r.ok = false;
        return;
    }
    ReadUtf16(r, count, out, room);
    Skip(r, 2);
}

// A type or name field of a record, or a menu, class or title field of a
// dialog: 0xFFFF and a number, or a zero-terminated string.
static void ReadNameOrOrdinal(Reader& r, DialogName* name)
{
    Reader peek = r;
    uint16_t first = ReadWord(peek);
    name->present = false;
    name->ordinal = 0;
    name->text[0] = '\0';
    if (!peek.ok) {
        r.ok = false;
    } else if (first == 0xFFFF) {
        r = peek;
        name->present = true;
        name->ordinal = ReadWord(r);
    } else if (first == 0) {
        // An empty string counts as absent; only its zero word is consumed.
        r = peek;
    } else {
        name->present = true;
        // Starts again from r, not peek, because the word already looked at is the string's first
        // character.
        ReadUtf16Z(r, name->text, sizeof name->text);
    }
}

bool UserNextResourceRecord(ByteSpan file, size_t* offset, ResourceRecord* record)
{
    Reader r = StartReading(file, *offset);
    uint32_t dataSize = ReadDword(r);
    uint32_t headerSize = ReadDword(r);
    // 32 is the smallest header: two sizes (8 bytes), two ordinals (8) and the fixed fields (16).
    // At the end of the file the size reads fail, which ends the walk here.
    if (!r.ok || headerSize < 32)
        return false;
    size_t start = *offset;
    // The header is checked first so that the second subtraction cannot wrap.
    if (headerSize > file.size - start || dataSize > file.size - start - headerSize)
        return false;
    DialogName type, name;
    ReadNameOrOrdinal(r, &type);
    ReadNameOrOrdinal(r, &name);
    AlignDword(r);
    Skip(r, 4 + 2);  // data version, memory flags
    uint16_t language = ReadWord(r);
    // The names must end within the header's declared size, or they would have been read out of
    // the data.
    if (!r.ok || r.at > start + headerSize)
        return false;
    record->type = type.text[0] ? 0 : type.ordinal;
    record->name = name.text[0] ? 0 : name.ordinal;
    record->typeNamed = type.text[0] != '\0';
    record->nameNamed = name.text[0] != '\0';
    record->language = language;
    record->data = {file.data + start + headerSize, dataSize};
    // The next record starts on a four-byte boundary: a 32-byte header with 5 bytes of data ends
    // at 37, so next is 40. This may pass the end of an unpadded file; the next call then fails at
    // once.
    size_t next = start + headerSize + dataSize;
    next += (4 - next % 4) % 4;
    *offset = next;
    return true;
}

bool UserFindResourceData(ByteSpan file, uint16_t type, uint16_t name, ByteSpan* data)
{
    size_t offset = 0;
    ResourceRecord record;
    // The walk stops at the first damaged record, so one that lies beyond it is not found.
    while (UserNextResourceRecord(file, &offset, &record)) {
        if (!record.typeNamed && !record.nameNamed && record.type == type &&
            record.name == name) {
            *data = record.data;
            return true;
        }
    }
    return false;
}

int UserReadResourceString(ByteSpan file, unsigned id, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = '\0';
    ByteSpan block;
    // Strings live sixteen to a block, block n + 1 holding ids 16n .. 16n + 15,
    // each a count of UTF-16 units followed by that many units.
    if (size <= 0 || id > 0xFFFF ||
        !UserFindResourceData(file, RES_TYPE_STRING, (uint16_t)(id / 16 + 1), &block))
        return 0;
    Reader r = StartReading(block);
    // Id 37 is in block 3, after five strings. Each count read moves the cursor to the units that
    // Skip then passes over.
    for (unsigned i = 0; i < id % 16; ++i)
        Skip(r, 2 * (size_t)ReadWord(r));
    size_t count = ReadWord(r);
    // A string that would run past its block is refused whole, leaving the buffer empty.
    if (!Has(r, 2 * count))
        return 0;
    return (int)ReadUtf16(r, count, buffer, (size_t)size);
}

static void ReadDialogItem(Reader& r, DialogItem* item)
{
    // Alignment counts from the start of the span, so the span must begin where the template does.
    AlignDword(r);
    item->style = ReadDword(r);
    item->exStyle = ReadDword(r);
    item->x = (int16_t)ReadWord(r);
    item->y = (int16_t)ReadWord(r);
    item->cx = (int16_t)ReadWord(r);
    item->cy = (int16_t)ReadWord(r);
    item->id = ReadWord(r);
    ReadNameOrOrdinal(r, &item->windowClass);
    ReadNameOrOrdinal(r, &item->title);
    Skip(r, ReadWord(r));  // creation data
}

bool UserParseDialogTemplate(ByteSpan data, DialogTemplate* dialog)
{
    Reader r = StartReading(data);
    dialog->style = ReadDword(r);
    // An extended template starts with version 1 and signature 0xFFFF.
    if (dialog->style == 0xFFFF0001u)
        return false;
    dialog->exStyle = ReadDword(r);
    dialog->itemCount = ReadWord(r);
    dialog->x = (int16_t)ReadWord(r);
    dialog->y = (int16_t)ReadWord(r);
    dialog->cx = (int16_t)ReadWord(r);
    dialog->cy = (int16_t)ReadWord(r);
    // Must come before the loop below, which writes itemCount entries into a fixed array.
    if (!r.ok || dialog->itemCount > DIALOG_MAX_ITEMS)
        return false;
    ReadNameOrOrdinal(r, &dialog->menu);
    ReadNameOrOrdinal(r, &dialog->windowClass);
    ReadUtf16Z(r, dialog->title, sizeof dialog->title);
    dialog->pointSize = 0;
    dialog->face[0] = '\0';
    // The font fields exist only with this style bit; reading them without it would eat into the
    // first item.
    if (dialog->style & 0x40) {  // DS_SETFONT
        dialog->pointSize = ReadWord(r);
        ReadUtf16Z(r, dialog->face, sizeof dialog->face);
    }
    for (int i = 0; i < dialog->itemCount && r.ok; ++i)
        ReadDialogItem(r, &dialog->items[i]);
    // On false the dialog may be partly filled and must not be used.
    return r.ok;
}

// One entry of an icon group: which icon resource holds an image of what size.
struct GroupEntry {
    int width, height;
    uint16_t iconId;
};

static bool ChooseGroupEntry(ByteSpan group, GroupEntry* best)
{
    Reader r = StartReading(group);
    Skip(r, 2);
    uint16_t type = ReadWord(r);
    uint16_t count = ReadWord(r);
    if (!r.ok || type != 1)
        return false;
    // Width 0 lets the first entry that fits win, and still being 0 at the end means none did; the
    // other fields are unset until then.
    best->width = 0;
    for (int i = 0; i < count; ++i) {
        GroupEntry e;
        uint16_t size = ReadWord(r);
        // Width is the low byte and height the high one, with 0 standing for 256: 0x2020 is 32 by
        // 32, while 0 is 256 by 256 and too large here.
        e.width = size & 0xFF ? size & 0xFF : 256;
        e.height = size >> 8 ? size >> 8 : 256;
        Skip(r, 2 + 2 + 2 + 4);  // colour count and reserved, planes, bits, bytes
        e.iconId = ReadWord(r);
        if (!r.ok)
            return false;
        // Strictly wider, so the first of several equal widths is kept, whatever its colour depth.
        if (e.width <= ICON_MAX_SIZE && e.height <= ICON_MAX_SIZE && e.width > best->width)
            *best = e;
    }
    return best->width > 0;
}

static int PixelIndex(const uint8_t* row, int x, int bits)
{
    int perByte = 8 / bits;
    // The leftmost pixel sits in the highest bits. With 4 bits, x = 2 is the upper half of byte 1
    // (shift 4) and x = 3 the lower half (shift 0).
    int shift = 8 - bits * (x % perByte + 1);
    return row[x / perByte] >> shift & ((1 << bits) - 1);
}

// A palette bitmap whose height counts the colour rows and the mask rows.
static bool DecodeIconImage(ByteSpan image, uint32_t* argb, int* width, int* height)
{
    Reader r = StartReading(image);
    uint32_t headerSize = ReadDword(r);
    int32_t w = (int32_t)ReadDword(r);
    int32_t doubled = (int32_t)ReadDword(r);
    Skip(r, 2);  // planes
    int bits = ReadWord(r);
    uint32_t compression = ReadDword(r);
    Skip(r, 12);  // image size, resolution
    uint32_t colours = ReadDword(r);
    // Only square images pass, and the limit on w is what keeps the pixels within the caller's
    // argb.
    if (!r.ok || headerSize < 40 || compression != 0 || w <= 0 || w > ICON_MAX_SIZE ||
        doubled != 2 * w || (bits != 1 && bits != 4 && bits != 8))
        return false;
    if (colours == 0 || colours > (1u << bits))
        colours = 1u << bits;
    int h = doubled / 2;
    // Rows are padded to 32 bits: 48 pixels take 24 bytes at 4 bits each, and 8 bytes in the mask.
    size_t colourStride = ((size_t)w * bits + 31) / 32 * 4;
    size_t maskStride = ((size_t)w + 31) / 32 * 4;
    Reader body = StartReading(image, headerSize);
    const uint8_t* palette = image.data + body.at;
    Skip(body, 4 * (size_t)colours);
    const uint8_t* colourRows = image.data + body.at;
    Skip(body, colourStride * h);
    const uint8_t* maskRows = image.data + body.at;
    Skip(body, maskStride * h);
    // Vouches for palette, colour rows and mask rows together; none of their bytes is read, and
    // argb is not touched, before this.
    if (!body.ok)
        return false;
    for (int y = 0; y < h; ++y) {
        // The bitmap stores its bottom row first, so output row 0 comes from stored row h - 1.
        const uint8_t* colourRow = colourRows + (size_t)(h - 1 - y) * colourStride;
        const uint8_t* maskRow = maskRows + (size_t)(h - 1 - y) * maskStride;
        for (int x = 0; x < w; ++x) {
            uint32_t index = (uint32_t)PixelIndex(colourRow, x, bits);
            uint32_t pixel = 0;
            if (!PixelIndex(maskRow, x, 1) && index < colours) {
                const uint8_t* bgr = palette + 4 * index;
                // Palette entries are blue, green, red and an unused byte: 10 20 30 in hex gives
                // 0xFF302010.
                pixel = 0xFF000000u | (uint32_t)bgr[2] << 16 | (uint32_t)bgr[1] << 8 | bgr[0];
            } else if (!PixelIndex(maskRow, x, 1)) {
                // An index beyond a short palette is drawn as opaque black instead of reading past
                // the palette.
                pixel = 0xFF000000u;
            }
            argb[y * w + x] = pixel;
        }
    }
    *width = w, *height = h;
    return true;
}

bool UserDecodeGroupIcon(ByteSpan file, uint16_t groupId, uint32_t* argb, int* width, int* height)
{
    ByteSpan group, image;
    GroupEntry entry;
    // Each step needs the one before it, and the first failure ends the chain: if the chosen image
    // is damaged, no other entry of the group is tried.
    return UserFindResourceData(file, RES_TYPE_GROUP_ICON, groupId, &group) &&
           ChooseGroupEntry(group, &entry) &&
           UserFindResourceData(file, RES_TYPE_ICON, entry.iconId, &image) &&
           DecodeIconImage(image, argb, width, height);
}
