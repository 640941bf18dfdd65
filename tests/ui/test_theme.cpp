// Palette and type: the colour maps, the site and the fonts with fallbacks.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QUrl>

#include "tarnkit/theme.hpp"

namespace theme = tarnkit::theme;

TEST(Palette, WarnIsAmber) {
    EXPECT_EQ(theme::WARN, theme::AMBER);
    // QColor::name() gives lower-case #rrggbb without alpha, so the expected strings must be
    // written that way.
    EXPECT_EQ(theme::WARN.name(), "#ffb020");
    EXPECT_EQ(theme::GROUND.name(), "#041a34");
}

TEST(Palette, SeverityWords) {
    const std::pair<const char*, QColor> cases[] = {
        {"critical", theme::BAD}, {"high", theme::HIGH},     {"medium", theme::AMBER},
        {"low", theme::INK_3},    {"info", theme::INK_3},    {"good", theme::GOOD},
        {"expired", theme::BAD},  {"warning", theme::AMBER}, {"notice", theme::CYAN},
        {"ok", theme::GOOD},      {"unknown", theme::INK_3},
    };
    // Equal sizes, together with the lookup of each distinct word below, mean the map holds
    // exactly these words; a new severity has to be added here as well.
    EXPECT_EQ(theme::SEVERITY.size(), std::size(cases));
    for (const auto& [word, colour] : cases) {
        // ASSERT ends the test here, so at() is not reached with a missing word.
        ASSERT_TRUE(theme::SEVERITY.count(word)) << word;
        EXPECT_EQ(theme::SEVERITY.at(word), colour) << word;
    }
    // Lookup is by exact spelling: a capitalised word has no colour.
    EXPECT_FALSE(theme::SEVERITY.count("High"));
    EXPECT_FALSE(theme::SEVERITY.count(""));
}

TEST(Palette, GradeColours) {
    const std::pair<const char*, QColor> cases[] = {
        {"A", theme::GOOD}, {"B", theme::GOOD}, {"C", theme::AMBER},
        {"D", theme::HIGH}, {"E", theme::BAD},  {"F", theme::BAD},
    };
    EXPECT_EQ(theme::GRADE_COLOUR.size(), std::size(cases));
    for (const auto& [grade, colour] : cases)
        EXPECT_EQ(theme::GRADE_COLOUR.at(grade), colour);
}

TEST(Palette, SiteAndHost) {
    const QUrl site(theme::SITE);
    ASSERT_TRUE(site.isValid());
    // Checked separately because two empty hosts would pass the comparison below.
    EXPECT_FALSE(theme::site_host().isEmpty());
    EXPECT_EQ(theme::site_host(), site.host());
    EXPECT_FALSE(theme::site_host().contains('/'));
}

TEST(Type, FontsKeepSizeAndWeightAndFallBackToInstalledFamilies) {
    struct Case {
        theme::Font font;
        bool fixed;
    };
    const Case cases[] = {
        {theme::FONT, false},     {theme::FONT_B, false}, {theme::FONT_T, false},
        {theme::FONT_H, false},   {theme::FONT_L, false}, {theme::FONT_XL, false},
        {theme::FONT_SUB, false}, {theme::MONO, true},    {theme::MONO_B, true},
        {theme::MONO_S, true},    {theme::MONO_L, true},  {theme::MONO_LB, true},
    };
    const QStringList installed = QFontDatabase::families();
    for (const Case& c : cases) {
        const QFont font = theme::qfont(c.font);
        // pointSize() is -1 for a font sized in pixels, so this also requires sizes in points.
        EXPECT_EQ(font.pointSize(), c.font.size) << c.font.family;
        EXPECT_EQ(font.bold(), c.font.bold) << c.font.family;
        // The wanted family stays first in the list even where it is not installed; fallbacks may
        // only follow it.
        EXPECT_EQ(font.families().constFirst(), QString(c.font.family));
        // QFont repeats what was asked for, while QFontInfo tells which font was matched, so only
        // the latter shows whether the fallback worked.
        const QFontInfo used(font);
        EXPECT_TRUE(installed.contains(used.family())) << used.family().toStdString();
        // A fallback must keep the pitch: columns set in a MONO font would no longer line up in a
        // proportional one.
        EXPECT_EQ(used.fixedPitch(), c.fixed)
            << c.font.family << " -> " << used.family().toStdString();
    }
}
