// Resource numbers of the archiver.
#pragma once

#define IDI_MAIN 100        // the program icon (16 x 16 and 32 x 32), the first icon group
#define IDB_STRIP 200       // title-strip gradient, 20 x 20
#define IDB_BTN_MIN 201     // title buttons: three 15 x 15 frames (normal, hover, pressed)
#define IDB_BTN_MAX 202
#define IDB_BTN_CLOSE 203
