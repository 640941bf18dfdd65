// The palette and type scale that every tool of the family shares.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <map>
#include <string>

namespace tarnkit::theme {

inline const QColor GROUND{0x04, 0x1A, 0x34};
inline const QColor SURFACE{0x08, 0x2C, 0x55};
inline const QColor CARD{0x0B, 0x37, 0x68};
inline const QColor CARD_2{0x02, 0x12, 0x1F};
inline const QColor LINE{0x13, 0x4A, 0x86};
inline const QColor INK{0xEA, 0xF3, 0xFD};
inline const QColor INK_2{0xA9, 0xC6, 0xE8};
inline const QColor INK_3{0x70, 0x93, 0xBC};
inline const QColor BLUE{0x1A, 0x6F, 0xD4};
inline const QColor CYAN{0x3B, 0x93, 0xE8};
inline const QColor AMBER{0xFF, 0xB0, 0x20};
inline const QColor NAVY{0x06, 0x25, 0x4A};
inline const QColor GOOD{0x34, 0xD3, 0x99};
inline const QColor WARN = AMBER;
inline const QColor BAD{0xFF, 0x6B, 0x6B};
inline const QColor HIGH{0xFF, 0x9C, 0x6B};

// Colours used at one place only: danger buttons, and the text of primary,
// danger and active buttons.
inline const QColor DANGER{0x7A, 0x20, 0x20};
inline const QColor WHITE{0xFF, 0xFF, 0xFF};

// A font of the type scale: family, size in points, weight. qfont() turns it
// into a QFont that falls back to an installed family of the same kind.
struct Font {
    const char* family;  // "Segoe UI" or "Consolas"
    int size;            // points
    bool bold = false;
};

// The type scale: every text of the tools is set in one of these.
inline constexpr Font FONT{"Segoe UI", 9};
inline constexpr Font FONT_B{"Segoe UI", 9, true};
inline constexpr Font FONT_T{"Segoe UI", 11, true};   // a card's heading
inline constexpr Font FONT_H{"Segoe UI", 15, true};   // the window's title
inline constexpr Font FONT_L{"Segoe UI", 16, true};   // a network found for the user
inline constexpr Font FONT_XL{"Segoe UI", 18, true};  // the network described
inline constexpr Font FONT_SUB{"Segoe UI", 8};
inline constexpr Font MONO{"Consolas", 8};
inline constexpr Font MONO_B{"Consolas", 8, true};
inline constexpr Font MONO_S{"Consolas", 7};
inline constexpr Font MONO_L{"Consolas", 11};         // a value of a description
inline constexpr Font MONO_LB{"Consolas", 11, true};  // the network column of a list

// The QFont for a font of the scale. "Segoe UI" falls back to a sans-serif
// family and "Consolas" to a monospaced one where they are not installed.
QFont qfont(const Font& font);

// Lower-case severity word -> colour; a word without an entry has none.
extern const std::map<std::string, QColor, std::less<>> SEVERITY;
// Letter grade -> colour.
extern const std::map<std::string, QColor, std::less<>> GRADE_COLOUR;

// The maker's website (a build setting) and the host name shown for it.
extern const QString SITE;
QString site_host();

}  // namespace tarnkit::theme
