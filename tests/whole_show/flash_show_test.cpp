// The whole show's flash reports, from the windowed recording of record_whole_show.sh: no second of show
// has more than three flashes or red flashes, except where docs/flashes.md lists a second over the limit
// that the show makes by design, and each second listed there is still over it, so that the list stays
// the show's own. Presented gently (--gentle), no second has more than one flash, and none a red flash.
#include "tests/parts/show_support.h"
#include "tests/support/formats_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct ReportRow {
    int second = 0;
    int flashes = 0;
    int red_flashes = 0;
    double largest_area = 0;
};

struct Exception {
    int from = 0, to = 0;  // seconds of show, both included
    std::string scene;
};

int seconds_of(const std::string& minutes_seconds)
{
    const size_t colon = minutes_seconds.find(':');
    return std::stoi(minutes_seconds.substr(0, colon)) * 60 + std::stoi(minutes_seconds.substr(colon + 1));
}

bool is_minutes_seconds(const std::string& text)
{
    const size_t colon = text.find(':');
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return colon != std::string::npos && digits(std::string_view(text).substr(0, colon)) &&
           text.size() - colon - 1 == 2 && digits(std::string_view(text).substr(colon + 1));
}

// The cells of a table row "| a | b | c |...", trimmed; empty for a line that is no table row.
std::vector<std::string> table_cells(const std::string& line)
{
    std::vector<std::string> cells;
    if (!line.starts_with('|'))
        return cells;
    size_t at = 1;
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
        const size_t first = line.find_first_not_of(" \t", at);
        const size_t last = line.find_last_not_of(" \t", bar - 1);
        cells.push_back(first < bar && last >= first ? line.substr(first, last - first + 1) : "");
    }
    return cells;
}

// The rows of the table under "## Seconds over the limit" in docs/flashes.md: | from | to | scene | ...
// with times as m:ss. The section must be there; its table may be empty.
std::vector<Exception> listed_flashes(bool& section_found)
{
    std::ifstream in(std::string(KESTLE_SOURCE_DIR) + "/docs/flashes.md");
    std::vector<Exception> list;
    std::string line;
    section_found = false;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.starts_with("## "))
            inside = line == "## Seconds over the limit";
        section_found = section_found || inside;
        const std::vector<std::string> cells = table_cells(line);
        if (inside && cells.size() >= 3 && is_minutes_seconds(cells[0]) && is_minutes_seconds(cells[1]) &&
            !cells[2].empty())
            list.push_back({seconds_of(cells[0]), seconds_of(cells[1]), cells[2]});
    }
    return list;
}

std::vector<ReportRow> read_report(const std::filesystem::path& path, std::string& header)
{
    std::ifstream in(path);
    std::getline(in, header);
    std::vector<ReportRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        ReportRow r;
        char time[16];
        if (std::sscanf(line.c_str(), "%d,%15[^,],%d,%d,%lf", &r.second, time, &r.flashes, &r.red_flashes,
                        &r.largest_area) == 5)
            rows.push_back(r);
    }
    return rows;
}

std::string minutes_seconds(int second)
{
    return std::to_string(second / 60) + ":" + (second % 60 < 10 ? "0" : "") + std::to_string(second % 60);
}

TEST(ShowFlashes, NoSecondFlashesMoreThanThreeTimesOutsideTheFlashesTheDocsList)
{
    bool section_found = false;
    const std::vector<Exception> listed = listed_flashes(section_found);
    ASSERT_TRUE(section_found) << "docs/flashes.md has its section \"Seconds over the limit\"";

    const std::filesystem::path report = std::filesystem::path(KESTLE_TEST_RECORDINGS_DIR) / "windowed" / "flashes.csv";
    std::string header;
    const std::vector<ReportRow> rows = read_report(report, header);
    EXPECT_EQ(header, "second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row");
    ASSERT_GT(rows.size(), 600u) << "a row for every second of the show";
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].second, static_cast<int>(i));

    std::vector<int> over_in(listed.size(), 0);
    for (const ReportRow& r : rows) {
        if (r.flashes <= 3 && r.red_flashes <= 3)
            continue;
        bool excepted = false;
        for (size_t e = 0; e < listed.size(); ++e)
            if (r.second >= listed[e].from && r.second <= listed[e].to) {
                excepted = true;
                ++over_in[e];
            }
        EXPECT_TRUE(excepted) << r.flashes << " flashes and " << r.red_flashes << " red flashes at "
                              << minutes_seconds(r.second) << " (largest area " << r.largest_area << " of a window)";
    }
    for (size_t e = 0; e < listed.size(); ++e)
        EXPECT_GT(over_in[e], 0) << "docs/flashes.md lists a flash the show no longer makes: " << listed[e].scene;
}

TEST(ShowFlashes, PresentedGentlyNoSecondHasMoreThanOneFlashOrAnyRedFlash)
{
    const std::filesystem::path recordings = std::filesystem::path(KESTLE_TEST_RECORDINGS_DIR) / "windowed";
    std::string header;
    const std::vector<ReportRow> gentle = read_report(recordings / "gentle-flashes.csv", header);
    EXPECT_EQ(header, "second,time,flashes,red_flashes,largest_area,transitions,red_transitions,order,row");
    const std::vector<ReportRow> drawn = read_report(recordings / "flashes.csv", header);
    ASSERT_EQ(gentle.size(), drawn.size()) << "a row for every second of the show";
    int softened = 0;
    for (size_t i = 0; i < gentle.size(); ++i) {
        const ReportRow& r = gentle[i];
        EXPECT_LE(r.flashes, 1) << "at " << minutes_seconds(r.second) << " (largest area " << r.largest_area << ")";
        EXPECT_EQ(r.red_flashes, 0) << "at " << minutes_seconds(r.second);
        softened += drawn[i].flashes > 1 || drawn[i].red_flashes > 0;
    }
    EXPECT_GT(softened, 0) << "the show as drawn has seconds that the gentle presentation softens";
}

}  // namespace
