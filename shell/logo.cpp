/*
 * Draws the brand banner of the main panel from a table with one row per brand code. ShowLogo
 * looks up the row, colours the banner, places or hides the picture and has ShowInfoText create a
 * text control for each text. The panel must be loaded, and szSoftName and szSoftVersion filled,
 * before ShowLogo runs, since both texts are read from there at that moment.
 */
#include "shell/logo.h"

#include "platform/userint.h"
#include "shell/RUZUROZezud20.h"

#include <initializer_list>

namespace ravor {

namespace {
// Colours are 0xRRGGBB: 0x0080FF is red 0, green 128, blue 255.
constexpr int kBlue = 0x0080FF, kWhite = 0xFFFFFF, kGrey = 0x808080;
constexpr int kSmall = 11, kLarge = 18;

struct InfoText {
    const char *text;  // null: the software's name or version, below
    int left, top, pointSize;
};

struct BrandRow {
    int code;
    int banner;           // banner colour, also the texts' background
    const char *logo;     // null: the logo picture is hidden
    int logoLeft, logoTop;
    int textColor;
    InfoText company, phone, web;  // text null: none
    InfoText name, version;
};

// The telephone numbers and web addresses are fictional placeholders.
constexpr BrandRow kBrands[] = {
    {0, kWhite, nullptr, 0, 0, kGrey, {}, {}, {}, {nullptr, 20, 20, kLarge}, {nullptr, 170, 26, kSmall}},
    {1, kBlue, nullptr, 0, 0, kWhite, {}, {}, {}, {nullptr, 20, 20, kLarge}, {nullptr, 170, 26, kSmall}},
    {2, kBlue, "ol.bmp", 300, 10, kWhite,
     {"Zeziza GmbH", 15, 10, kSmall}, {"Tel. +49 (0)555 0100-00 (example)", 15, 25, kSmall},
     {"www.zeziza.example", 15, 40, kSmall}, {nullptr, 300, 35, kLarge}, {nullptr, 450, 40, kSmall}},
    {3, kWhite, "zoravuzov.bmp", 470, 8, kGrey, {}, {}, {}, {nullptr, 20, 20, kLarge}, {nullptr, 170, 26, kSmall}},
    {4, kBlue, "virudov.bmp", 470, 7, kWhite,
     {"VIRUDOV Zuvodo-GmbH", 15, 7, kSmall}, {"Tel. +49 (0)555 0200-00 (example)", 15, 22, kSmall},
     {"www.virudov.example", 15, 37, kSmall}, {nullptr, 220, 30, kLarge}, {nullptr, 370, 36, kSmall}},
    {6, kWhite, "zurevi.bmp", 470, 7, kGrey,
     {"ZUREVI Industrieelektronik-GmbH", 15, 7, kSmall}, {"Tel. +49 (0)555 0300-00 (example)", 15, 22, kSmall},
     {"www.zurevi.example", 15, 37, kSmall}, {nullptr, 220, 30, kLarge}, {nullptr, 370, 36, kSmall}},
};
}  // namespace

void ShowInfoText(int background, int color, const char *text, int left, int top, int pointSize) {
    // NewCtrl takes top before left, the reverse of this function's own order. The id is not kept,
    // so the text cannot be reached through it afterwards.
    const int id = NewCtrl(pHandle, CTRL_TEXT_MSG, "", top, left);
    SetCtrlAttribute(pHandle, id, ATTR_TEXT_FONT, "NIApp");
    SetCtrlAttribute(pHandle, id, ATTR_TEXT_BGCOLOR, background);
    SetCtrlAttribute(pHandle, id, ATTR_TEXT_COLOR, color);
    SetCtrlAttribute(pHandle, id, ATTR_TEXT_POINT_SIZE, pointSize);
    SetCtrlVal(pHandle, id, text);
}

void ShowLogo(int code) {
    const BrandRow *row = nullptr;
    // The rows are searched by code, not indexed, because code 5 is missing: code 6 sits at index
    // 5.
    for (const BrandRow &b : kBrands)
        if (b.code == code) row = &b;
    if (!row) return;

    SetCtrlAttribute(pHandle, PANEL_BANNER, ATTR_FRAME_COLOR, row->banner);
    if (row->logo) {
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_TOP, row->logoTop);
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_LEFT, row->logoLeft);
        DisplayImageFile(pHandle, PANEL_LOGO, row->logo);  // a missing file leaves the picture empty
    } else {
        SetCtrlAttribute(pHandle, PANEL_LOGO, ATTR_VISIBLE, 0);
    }
    // An entry left as {} has a null text and is skipped. Code 0 thus creates only the name and
    // the version, code 2 five texts in all.
    for (const InfoText &t : {row->company, row->phone, row->web})
        if (t.text) ShowInfoText(row->banner, row->textColor, t.text, t.left, t.top, t.pointSize);
    // Only position and size come from the row here; its null text stands for the shared name and
    // version strings.
    ShowInfoText(row->banner, row->textColor, szSoftName, row->name.left, row->name.top, row->name.pointSize);
    ShowInfoText(row->banner, row->textColor, szSoftVersion, row->version.left, row->version.top,
                 row->version.pointSize);
}

}  // namespace ravor
