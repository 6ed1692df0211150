#pragma once
// Header-only: constants.

// Resource numbers the screen-saver library asks for; plain defines so that
// the resource compiler reads this file too.
#define IDS_DESCRIPTION 1
#define ID_APP 100
#define DLG_SCRNSAVECONFIGURE 2003
