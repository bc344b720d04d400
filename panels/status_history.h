// The status box's history: every text it showed, with its time, the newest
// 500 of them, in a list window opened from the status box's context menu
// or by Ctrl+H on either panel. Each text also goes into the port trace.
#pragma once

class TextHistory;

namespace ravor {

inline constexpr int kStatusHistoryTexts = 500;
inline constexpr const char *kStatusHistoryKeys = "Ctrl+H";
inline constexpr const char *kStatusHistoryMenuText = "Status &history...";

TextHistory &StatusHistory();

// Notes a text the status box now shows (Windows-1252).
void NoteStatusText(const char *text);

// Opens the list window (or raises it).
void ShowStatusHistory();

// Gives the status box its context menu and both panels the key; after the
// panels are loaded.
void OfferStatusHistory();

}  // namespace ravor
