// The chapter lists: the scenes of each program's show in order with their start times, as the show
// itself names them, and where a recording sees the scenes change.
#include "tests/seek/seek_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the chapter lists from several sides: their contents against a fixed table of scenes,
// their times against what a recording and the whole show's reference moments give, then the
// parsing, formatting and look-up helpers, and last the reader's refusals. The tests share no
// state but the two constant tables here, so each loads its own list and they can run in any
// order. The tables describe the windowed program; the first test adapts copies of them for the
// fullscreen one.
const std::vector<std::string> WINDOWED_SCENES = {
    "opening animation", "title",         "logo",        "rubber picture", "trails",       "ice",
    "face",              "morphs",        "globe",       "terminal",       "scanning",     "landscape scan",
    "scan results",      "ship fly-by",   "capture order", "cloning",      "road and credits"};
// Runs parallel to WINDOWED_SCENES, entry for entry: seven scenes in part 1, the morphs alone in
// part 2, eight in part 3 and the last in part 4. A scene added to one table needs its part at the
// same index here.
const std::vector<int> WINDOWED_PARTS = {1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4};

TEST(Chapters, EachProgramsListNamesItsScenesInOrderWithRisingTimes)
{
    for (ShowProgram program : {SHOW_WINDOWED, SHOW_FULLSCREEN}) {
        SCOPED_TRACE(chapter_file_name(program));
        const ShowChapters chapters = chapter_list(program);
        std::vector<std::string> names = WINDOWED_SCENES;
        std::vector<int> parts = WINDOWED_PARTS;
        if (program == SHOW_FULLSCREEN) {  // its voxel flight comes between the logo and the rubber picture
            // Index 3 is the place just after the logo, which stands at index 2. Both copies take
            // the insertion at the same index, or every later scene would be compared with the
            // wrong part.
            names.insert(names.begin() + 3, "voxel landscape");
            parts.insert(parts.begin() + 3, 1);
        }
        // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(chapters.chapters.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(chapters.chapters[i].name, names[i]);
            EXPECT_EQ(chapters.chapters[i].part, parts[i]) << names[i];
            if (i > 0)
                EXPECT_GT(chapters.chapters[i].ms, chapters.chapters[i - 1].ms) << names[i];
        }
        EXPECT_EQ(chapters.chapters.front().ms, 0u);
        // The show runs some 13 minutes.
        EXPECT_GT(chapters.end_ms, 12 * 60 * 1000u);
        EXPECT_GT(chapters.end_ms, chapters.chapters.back().ms);
        // Each part begins before its first scene and after the previous part's last.
        ASSERT_EQ(chapters.part_starts.size(), 4u);
        for (const PartStart& start : chapters.part_starts) {
            // Scene numbers count from 0 within a part, so this is the index of the part's first
            // chapter in the whole list, or -1 if there is none.
            const int first = chapter_of_scene(chapters, start.part, 0);
            ASSERT_GE(first, 0);
            EXPECT_LE(start.ms, chapters.chapters[first].ms);
            // Part 1 has no chapter before it to compare with.
            if (first > 0)
                EXPECT_GT(start.ms, chapters.chapters[first - 1].ms);
            if (start.part > 1)
                EXPECT_TRUE(start.music_running) << "the music plays through every part after the first";
        }
    }
}

// The scene a recording shows changes within one frame (1/70 s) of the chapter's time: seen in the
// recorder's scene column at 70 frames a second around the title and the logo, and in the whole show's
// picture at every chapter start.
TEST(Chapters, TheRecordingSeesEachSceneBeginAtItsChapterTime)
{
    const ShowChapters chapters = chapter_list(SHOW_WINDOWED);
    for (const char* name : {"title", "logo"}) {
        SCOPED_TRACE(name);
        // The numbers are positions within part 1, where the opening animation is 0, the title 1
        // and the logo 2. The name check that follows catches a list whose order has shifted.
        const Chapter& chapter = chapters.chapters[static_cast<size_t>(chapter_of_scene(chapters, 1, name == std::string("title") ? 1 : 2))];
        ASSERT_EQ(chapter.name, name);
        ScratchDir out;
        char from[32];
        // Starting 0.2 s early and recording 0.4 s puts the expected change in the middle, so a
        // scene that comes somewhat early or late is still recorded.
        std::snprintf(from, sizeof from, "%.3f", static_cast<double>(chapter.ms) / 1000 - 0.2);
        ASSERT_EQ(run_recorder(out.path(), std::string("--from ") + from + " --seconds 0.4 --fps 70"), 0);
        std::ifstream csv(out.path() / "frames.csv");
        std::string line;
        std::getline(csv, line);
        EXPECT_EQ(line, "frame,ms,order,row,stage,stage_ticks,scene");
        std::optional<long long> first_ms;
        // Stops after the first row whose last column is this scene. That row's second column is
        // the time; stoll ends at the comma behind it.
        while (std::getline(csv, line) && !first_ms)
            if (line.ends_with(std::string(",") + name))
                first_ms = std::stoll(line.substr(line.find(',') + 1));
        ASSERT_TRUE(first_ms);
        // One frame at 70 a second is about 14.3 ms, and 1 ms more is allowed, so the limit is
        // about 15.3 ms.
        EXPECT_NEAR(static_cast<double>(*first_ms), static_cast<double>(chapter.ms), 1000.0 / 70 + 1);
    }
    // The whole show's picture at each chapter's start is already the new scene's.
    for (const Chapter& chapter : chapters.chapters) {
        const std::optional<ReferenceMoment> moment = reference_moment(SHOW_WINDOWED, chapter.ms);
        ASSERT_TRUE(moment) << chapter.name;
        EXPECT_EQ(moment->scene, chapter.name);
    }
}

TEST(Chapters, MomentsAreReadAsMinutesSecondsAndTenths)
{
    struct Case {
        const char* text;
        std::optional<uint64_t> ms;
    };
    // An empty optional means the text must be refused. Seconds alone may pass 59, so "90" gives
    // 90000, but after a colon they need two digits below 60. A fraction counts by its place:
    // "11:30.25" is 690000 + 250 ms.
    const Case cases[] = {
        {"02:20", 140000}, {"2:20", 140000},  {"0:00", 0},       {"11:30.5", 690500}, {"11:30.25", 690250},
        {"90", 90000},     {"7.5", 7500},     {"1:60", {}},      {"1:5", {}},         {"", {}},
        {":30", {}},       {"1:30.", {}},     {"1:30.1234", {}}, {"-1:00", {}},       {"1:00x", {}},
        {"a:00", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_moment(c.text), c.ms) << "'" << c.text << "'";
    EXPECT_EQ(chapter_time_text(0), "00:00.0");
    // Tenths are cut off, not rounded: 140099 ms is 2 min 20 s and 99 ms, which still shows as .0.
    EXPECT_EQ(chapter_time_text(140099), "02:20.0");
    EXPECT_EQ(chapter_time_text(774272), "12:54.2");
}

TEST(Chapters, LookUpsFindTheChapterAndPartHoldingAMoment)
{
    const ShowChapters chapters = chapter_list(SHOW_WINDOWED);
    const int trails = chapter_of_scene(chapters, 1, 4);
    ASSERT_EQ(chapters.chapters[static_cast<size_t>(trails)].name, "trails");
    const uint64_t at = chapters.chapters[static_cast<size_t>(trails)].ms;
    EXPECT_EQ(chapter_at(chapters, at), trails);
    // A chapter holds its own start millisecond, and the one before it still belongs to the
    // previous chapter.
    EXPECT_EQ(chapter_at(chapters, at - 1), trails - 1);
    // A moment past the end of the show counts as the last chapter.
    EXPECT_EQ(chapter_at(chapters, chapters.end_ms + 5000), static_cast<int>(chapters.chapters.size()) - 1);
    EXPECT_EQ(part_start_at(chapters, at)->part, 1);
    EXPECT_EQ(part_start_at(chapters, chapters.part_starts[2].ms)->part, 3);
    EXPECT_EQ(part_start_at(chapters, chapters.part_starts[2].ms - 1)->part, 2);
    // Part 2 has only scene 0, the morphs, so asking for scene 1 finds nothing.
    EXPECT_EQ(chapter_of_scene(chapters, 2, 1), -1);
}

TEST(Chapters, ABrokenOrMissingListIsRefusedWithAReason)
{
    ScratchDir dir;
    std::string problem;
    EXPECT_FALSE(read_chapter_file((dir.path() / "none.csv").string(), problem));
    EXPECT_NE(problem.find("none.csv"), std::string::npos);
    const std::string good = file_text_of(forged_data_dir() / chapter_file_name(SHOW_WINDOWED));
    const std::string header = good.substr(0, good.find('\n') + 1);
    // The good list's lines after the header, and the list with some of them changed.
    std::vector<std::string> lines;
    // Each line keeps its newline, so joining header and lines gives the file's text again.
    for (size_t at = header.size(); at < good.size();) {
        const size_t end = good.find('\n', at);
        lines.push_back(good.substr(at, end - at + 1));
        at = end + 1;
    }
    // Returns an index rather than an iterator, so it stays usable in the copies that edited()
    // makes.
    auto line_of = [&](const std::string& start) {
        const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
        EXPECT_NE(found, lines.end()) << start;
        return static_cast<size_t>(found - lines.begin());
    };
    // Changes a copy, so no case sees another's edit.
    auto edited = [&](auto change) {
        std::vector<std::string> changed = lines;
        change(changed);
        std::string text = header;
        for (const std::string& line : changed)
            text += line;
        return text;
    };
    const size_t part_1 = line_of("part,0,1,");
    // Relies on the part lines standing together in the list, with part 3 right after part 2.
    const size_t part_2 = part_1 + 1;
    const size_t first_scene = line_of("scene,");
    struct Case {
        const char* what;
        std::string text;
        // Left null where any non-empty problem will do.
        const char* reason = nullptr;  // a part of the problem the list is refused with
    };
    const Case cases[] = {
        {"empty", ""},
        {"no header", good.substr(header.size())},
        {"no end", good.substr(0, good.rfind("end,"))},
        {"no scenes", header + "end,100\n"},
        {"a part out of range", header + "scene,0,5,title\nend,100\n"},
        {"a bad time", header + "scene,soon,1,title\nend,100\n"},
        {"a short part line", header + "part,0,1,\nscene,0,1,title\nend,100\n"},
        // A list edited by hand: a seek needs a part for every moment, and the parts in order.
        {"no part start at 0", edited([&](auto& l) { l.erase(l.begin() + static_cast<long>(part_1)); }),
         "no part starting at 0"},
        {"parts out of order", edited([&](auto& l) { std::swap(l[part_2], l[part_2 + 1]); }), "out of order"},
        {"a part twice", edited([&](auto& l) { l[part_2 + 1] = l[part_2]; }), "out of order"},
        {"scenes out of order", edited([&](auto& l) { std::swap(l[first_scene], l[first_scene + 1]); }), "out of order"},
    };
    for (const Case& c : cases) {
        dir.write("list.csv", std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // Cleared each time, or the previous case's reason could pass for this one's.
        problem.clear();
        EXPECT_FALSE(read_chapter_file((dir.path() / "list.csv").string(), problem)) << c.what;
        EXPECT_FALSE(problem.empty()) << c.what;
        if (c.reason != nullptr)
            EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    }
    // The unchanged list, written to the same path, must be accepted, which shows that the
    // refusals above come from the contents.
    dir.write("list.csv", std::vector<uint8_t>(good.begin(), good.end()));
    EXPECT_TRUE(read_chapter_file((dir.path() / "list.csv").string(), problem));
}

}  // namespace
