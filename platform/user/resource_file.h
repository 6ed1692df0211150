#pragma once

// Reading a compiled resource file (.res), the form in which the Linux build
// carries the resources that the Windows build links into its executable.
// Every read is bounds-checked: damaged bytes give "not found", never a read
// outside the span.

#include <cstddef>
#include <cstdint>

struct ByteSpan {
    const uint8_t* data;
    size_t size;
};

constexpr uint16_t RES_TYPE_ICON = 3;
constexpr uint16_t RES_TYPE_DIALOG = 5;
constexpr uint16_t RES_TYPE_STRING = 6;
constexpr uint16_t RES_TYPE_GROUP_ICON = 14;

// One record of the file. A type or name given as a string rather than a
// number is reported as named, with ordinal 0.
struct ResourceRecord {
    uint16_t type, name;
    bool typeNamed, nameNamed;
    uint16_t language;
    ByteSpan data;
};

// Reads the record at *offset and moves *offset past it. False at the end of
// the file or at the first damaged record.
bool UserNextResourceRecord(ByteSpan file, size_t* offset, ResourceRecord* record);

// The data of the first record with these numeric type and name, any language.
bool UserFindResourceData(ByteSpan file, uint16_t type, uint16_t name, ByteSpan* data);

// String id as UTF-8 into buffer (size bytes, always terminated when size > 0,
// cut only between characters). Returns the bytes stored before the
// terminator; 0 if the string is missing or empty. The program itself reads
// no string: Windows reads string 1, the saver's name, for its list of
// savers. It is here so that the module's strings are read the way its
// other records are, by the tests of both builds' resources.
int UserReadResourceString(ByteSpan file, unsigned id, char* buffer, int size);

constexpr int DIALOG_TEXT_BYTES = 128;
constexpr int DIALOG_MAX_ITEMS = 16;
constexpr uint16_t DIALOG_CLASS_BUTTON = 0x0080;

// A class, menu or title field: absent, a number, or text.
struct DialogName {
    bool present;
    uint16_t ordinal;  // when present and not text
    char text[DIALOG_TEXT_BYTES];  // UTF-8; empty when an ordinal
};

struct DialogItem {
    uint32_t style, exStyle;
    int16_t x, y, cx, cy;
    uint16_t id;
    DialogName windowClass, title;
};

// A dialog template as the resource compiler lays out DIALOG statements.
struct DialogTemplate {
    uint32_t style, exStyle;
    int itemCount;
    int16_t x, y, cx, cy;
    DialogName menu, windowClass;
    char title[DIALOG_TEXT_BYTES];
    uint16_t pointSize;  // with DS_SETFONT only, else 0
    char face[DIALOG_TEXT_BYTES];
    DialogItem items[DIALOG_MAX_ITEMS];
};

// False for a damaged template, an extended one, or one with more items
// than DIALOG_MAX_ITEMS.
bool UserParseDialogTemplate(ByteSpan data, DialogTemplate* dialog);

constexpr int ICON_MAX_SIZE = 64;

// The image of icon group groupId that suits a window icon best (the
// largest no wider than ICON_MAX_SIZE), decoded from a palette bitmap into
// ARGB, row 0 at the top, alpha 0 where the mask is set. argb holds
// ICON_MAX_SIZE * ICON_MAX_SIZE pixels.
bool UserDecodeGroupIcon(ByteSpan file, uint16_t groupId, uint32_t* argb, int* width, int* height);
