// The manual page against the program's own --help, which the table of
// commands writes: the same forms of the same commands in the same order,
// in its synopsis and in its list of commands, and the same options.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "cli.hpp"

namespace {

using namespace tarnwick_ip_test;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t lf = text.find('\n', at); lf != std::string::npos; lf = text.find('\n', at)) {
        out.push_back(text.substr(at, lf - at));
        at = lf + 1;
    }
    return out;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `text` with `to` for each `from`.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at)).append(to);
        text.remove_prefix(at + from.size());
    }
    return out.append(text);
}

// A roff line as it reads: a macro's arguments (quoted ones whole) joined by
// spaces, or with none between them for the macros that alternate fonts
// (.BI, .BR, .RI ...); font changes dropped, "\-" as "-".
std::string plain(const std::string& line) {
    std::string macro, text;
    std::vector<std::string> words;
    std::size_t at = 0;
    if (line.starts_with('.')) {
        at = std::min(line.find(' '), line.size());
        macro = line.substr(1, at - 1);
        while (at < line.size()) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            if (at == line.size()) break;
            const bool quoted = line[at] == '"';
            const std::size_t end = quoted ? line.find('"', at + 1) : line.find(' ', at);
            words.push_back(line.substr(at + quoted, std::min(end, line.size()) - at - quoted));
            at = end == std::string::npos ? line.size() : end + 1;
        }
    } else {
        words.push_back(line);
    }
    const bool alternating = macro.size() == 2 && macro != "SY" && macro != "TP";
    for (const std::string& word : words) {
        if (!text.empty() && !alternating) text += ' ';
        text += word;
    }
    for (const char* font : {"\\fI", "\\fB", "\\fR", "\\fP", "\\%"})
        text = replaced(text, font, "");
    return replaced(text, "\\-", "-");
}

// The lines of a section (".SH NAME" to the next ".SH").
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& name) {
    const auto begin = std::find(page.begin(), page.end(), ".SH " + name);
    EXPECT_NE(begin, page.end()) << name;
    if (begin == page.end()) return {};
    const auto end = std::find_if(begin + 1, page.end(),
                                  [](const std::string& l) { return l.starts_with(".SH "); });
    return {begin + 1, end};
}

// The heads of a list of --help: "  HEAD  text..." from the line after
// `title` to the first blank line.
std::vector<std::string> help_heads(const std::vector<std::string>& help,
                                    const std::string& title) {
    std::vector<std::string> out;
    auto line = std::find(help.begin(), help.end(), title);
    EXPECT_NE(line, help.end()) << title;
    for (++line; line < help.end() && !line->empty(); ++line)
        if (!line->starts_with("   ")) out.push_back(line->substr(2, line->find("  ", 2) - 2));
    return out;
}

// The head of each item of a section: the line after each ".TP".
std::vector<std::string> items(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == ".TP") out.push_back(plain(lines[i + 1]));
    return out;
}

// A command's form without the options that follow its operands, "[--nibble]".
std::string without_options(std::string form, const std::vector<std::string>& options) {
    for (bool found = true; found;) {
        found = false;
        for (const std::string& option : options) {
            if (form.ends_with(" [" + option + "]")) {
                form.resize(form.size() - option.size() - 3);
                found = true;
            }
        }
    }
    return form;
}

class Manual : public Cli {};

TEST_F(Manual, ListsTheCommandsAndOptionsOfHelp) {
    const std::vector<std::string> page = lines_of(slurp(TARNWICK_IP_MANUAL));
    const Ran help_run = run({"--help"});
    ASSERT_EQ(help_run.status, 0);
    const std::vector<std::string> help = lines_of(help_run.out);

    std::vector<std::string> commands;  // "describe network"
    for (const std::string& head : help_heads(help, "Commands:"))
        commands.push_back(lower(head));
    const std::vector<std::string> options = help_heads(help, "Options:");
    ASSERT_GE(commands.size(), 8u);
    ASSERT_GE(options.size(), 5u);

    // The synopsis: each form from one ".SY tarnwick-ip" to the next.
    std::vector<std::string> forms;
    for (const std::string& line : section(page, "SYNOPSIS")) {
        if (line == ".SY tarnwick-ip")
            forms.emplace_back();
        else if (!forms.empty() && line != ".YS")
            forms.back().append(forms.back().empty() ? "" : " ").append(plain(line));
    }
    std::vector<std::string> synopsis_commands, synopsis_options;
    for (const std::string& form : forms) {
        if (form.starts_with("--"))
            synopsis_options.push_back(form);
        else
            synopsis_commands.push_back(without_options(form, options));
    }
    EXPECT_EQ(synopsis_commands, commands);
    for (const std::string& option : synopsis_options)
        EXPECT_NE(std::find(options.begin(), options.end(), option), options.end()) << option;

    std::vector<std::string> listed;
    for (const std::string& item : items(section(page, "COMMANDS")))
        listed.push_back(without_options(item, options));
    EXPECT_EQ(listed, commands);
    EXPECT_EQ(items(section(page, "OPTIONS")), options);
}

}  // namespace
