/*
 * Turns the header's type scale into Qt fonts and holds the colours looked up by severity or
 * grade, and the website text.
 */
#include "tarnkit/theme.hpp"

#include <QStringList>
#include <QUrl>
#include <cstring>

#include "tarnkit/config.hpp"

namespace tarnkit::theme {

QFont qfont(const Font& font) {
    QFont result;
    const bool mono = std::strcmp(font.family, "Consolas") == 0;
    const bool sans = std::strcmp(font.family, "Segoe UI") == 0;
    // Qt tries families in order, so the DejaVu and Liberation names count only where the first is
    // missing; the style hint below guides the match when none is installed.
    QStringList families{QString::fromUtf8(font.family)};
    if (mono) families << QStringLiteral("DejaVu Sans Mono") << QStringLiteral("Liberation Mono");
    if (sans) families << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Sans");
    result.setFamilies(families);
    result.setStyleHint(mono ? QFont::TypeWriter : QFont::SansSerif);
    if (mono) result.setFixedPitch(true);
    result.setPointSize(font.size);
    result.setBold(font.bold);
    return result;
}

// std::less<> lets find() take a string_view without building a std::string.
const std::map<std::string, QColor, std::less<>> SEVERITY{
    {"critical", BAD}, {"high", HIGH}, {"medium", AMBER},  {"low", INK_3},
    {"info", INK_3},   {"good", GOOD}, {"expired", BAD},   {"warning", AMBER},
    {"notice", CYAN},  {"ok", GOOD},   {"unknown", INK_3},
};

const std::map<std::string, QColor, std::less<>> GRADE_COLOUR{
    {"A", GOOD}, {"B", GOOD}, {"C", AMBER}, {"D", HIGH}, {"E", BAD}, {"F", BAD},
};

const QString SITE = QString::fromUtf8(config::SITE);

QString site_host() {
    // Text without a scheme parses as a path with an empty host, so SITE is then returned whole.
    const QString host = QUrl(SITE).host();
    return host.isEmpty() ? SITE : host;
}

}  // namespace tarnkit::theme
