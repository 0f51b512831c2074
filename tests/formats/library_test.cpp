/*
 * Builds libraries in memory from named byte strings, writes them to a scratch folder and selects
 * them, after which opening a data file means finding a member in the selected library's
 * directory. The selection is shared by the whole process; with none selected, the same calls read
 * plain files. Errors take two forms. A missing member, a missing library or a refused password
 * ends the process, which the tests observe in a child process, while a missing plain file only
 * gives a DataFile that tests false.
 */
#include "formats/library.h"
#include "formats/scramble.h"
#include "tests/support/formats_support.h"
#include "tools/writers/library_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::string read_member(const char* name)
{
    DataFile file = open_data_file(name);
    std::vector<uint8_t> data = file.read_rest();
    return {data.begin(), data.end()};
}

// Closes the library after each test, also when an assertion ended it early, because a library
// left selected would catch the file names of the next test.
class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override { close_library_file(); }

    // Packs the members into a library file of the scratch folder and selects it.
    std::string select(const std::vector<LibraryMemberData>& members, int32_t seed = 1,
                       std::string_view password = BLANK_LIBRARY_PASSWORD)
    {
        // The name is the same each time, so a second select in one test overwrites the first
        // library and then reads its directory anew.
        std::string path = scratch.write("test.lib", build_library(members, seed, password));
        open_library_file(path.c_str());
        return path;
    }

    ScratchDir scratch;
};

TEST(ScrambleSequence, FollowsSignedArithmeticForAnySeed)
{
    // Outputs worked out by hand from the generator's definition: the product wraps at 32 bits and the
    // remainder takes the sign of the dividend, so outputs can be negative.
    struct Case {
        int32_t seed;
        std::vector<int32_t> outputs;
    };
    // The order matters as well as the values, since each call to next advances the state.
    // INT32_MIN is the lowest seed there is and, like -5, starts with a negative output.
    const Case cases[] = {
        {1, {131, -211, 79, -119, -13}},
        {-5, {-145, 13, 73, 96, 231}},
        {INT32_MIN, {-255, 167, 78, 172, -228}},
    };
    for (const Case& c : cases) {
        ScrambleSequence sequence{c.seed};
        for (int32_t expected : c.outputs)
            EXPECT_EQ(sequence.next(), expected) << "seed " << c.seed;
    }
}

TEST_F(LibraryTest, MembersReadBackWhateverTheCaseOfEitherName)
{
    // The seed affects how a library is stored but must not affect what is read back, including
    // for zero, negative and extreme values.
    for (int32_t seed : {1, 0, -5, 987654321, INT32_MIN}) {
        select({{"Face.3ds", bytes_of("a face")}, {"TITLE.DAT", bytes_of("title bytes")}, {"x", bytes_of("X")}},
               seed);
        EXPECT_EQ(read_member("face.3ds"), "a face") << "seed " << seed;
        EXPECT_EQ(read_member("FACE.3DS"), "a face") << "seed " << seed;
        EXPECT_EQ(read_member("title.dat"), "title bytes") << "seed " << seed;
        EXPECT_EQ(read_member("X"), "X") << "seed " << seed;
    }
}

TEST_F(LibraryTest, DirectoryHoldsUpperCasedNamesOffsetsAndLengths)
{
    select({{"one.gif", bytes_of("12345")}, {"two.spr", bytes_of("")}, {"three.vmp", bytes_of("abc")}});
    const std::vector<LibraryEntry>& directory = library_directory();
    ASSERT_EQ(directory.size(), 3u);
    EXPECT_EQ(directory[0].name, "ONE.GIF");
    // Offsets point at a member's data, past the 21-byte library header and the member's own
    // 19-byte entry header. The first is 40, the second 40 + 5 + 19 = 64 and the third 64 + 0 + 19
    // = 83, so an empty member still takes up an entry header.
    EXPECT_EQ(directory[0].offset, 21 + 19);
    EXPECT_EQ(directory[0].length, 5);
    EXPECT_EQ(directory[1].name, "TWO.SPR");
    EXPECT_EQ(directory[1].offset, 21 + 19 + 5 + 19);
    EXPECT_EQ(directory[1].length, 0);
    EXPECT_EQ(directory[2].name, "THREE.VMP");
    EXPECT_EQ(directory[2].offset, 21 + 3 * 19 + 5);
    EXPECT_EQ(directory[2].length, 3);
}

TEST_F(LibraryTest, FirstOfTwoEqualNamesWins)
{
    select({{"dup.dat", bytes_of("first")}, {"DUP.DAT", bytes_of("second")}});
    EXPECT_EQ(read_member("Dup.Dat"), "first");
}

TEST_F(LibraryTest, EmptyMemberGivesNoBytes)
{
    select({{"empty.dat", {}}, {"next.dat", bytes_of("next")}});
    // An empty member is found and opens as a valid file of length 0, which is different from a
    // file that could not be opened.
    DataFile file = open_data_file("empty.dat");
    ASSERT_TRUE(file);
    EXPECT_EQ(file.length(), 0);
    uint8_t byte = 0;
    EXPECT_EQ(file.read(&byte, 1), 0u);
}

TEST_F(LibraryTest, ReadsStopAtTheEndOfTheMember)
{
    select({{"a.dat", bytes_of("abc")}, {"b.dat", bytes_of("defghij")}});
    DataFile file = open_data_file("a.dat");
    // Zero-filled so that the three bytes read form a terminated string. The library goes on after
    // them with the entry of b.dat, and none of that may reach the buffer although 32 bytes are
    // asked for.
    char buffer[32] = {};
    EXPECT_EQ(file.read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(file.remaining(), 0);
}

TEST_F(LibraryTest, PasswordComparesUpToTheFirstSpace)
{
    struct Case {
        std::string_view library_password;
        const char* program_password;
        bool opens;
    };
    // The library's password sets how much is compared, so "ABCDEF" opens "ABC" but "AB" does not,
    // and one that begins with a space opens to anything. Only the program's side is turned to
    // upper case: "abc" becomes "ABC", which opens a library marked "ABC" but not one marked
    // "abc". With 15 characters there is no space to stop at, and all 15 must match.
    const Case cases[] = {
        {BLANK_LIBRARY_PASSWORD, "", true},
        {BLANK_LIBRARY_PASSWORD, "ANYTHING", true},
        {" XYZ", "", true},
        {"ABC", "abc", true},
        {"ABC", "aBc", true},
        {"ABC", "ABCDEF", true},
        {"ABC", "AB", false},
        {"ABC", "", false},
        {"ABC", "ABD", false},
        {"abc", "abc", false},
        {"ABCDEFGHIJKLMNO", "abcdefghijklmno", true},
        {"ABCDEFGHIJKLMNO", "abcdefghijklmn", false},
    };
    for (int32_t seed : {7, -7}) {
        for (const Case& c : cases) {
            select({{"m", bytes_of("m")}}, seed, c.library_password);
            EXPECT_EQ(library_password_ok(c.program_password), c.opens)
                << "library \"" << c.library_password << "\", program \"" << c.program_password << "\", seed "
                << seed;
        }
    }
}

TEST_F(LibraryTest, HeaderWithoutEntriesIsAnEmptyDirectory)
{
    std::string path = scratch.write("empty.lib", library_header(3));
    ASSERT_EQ(read_whole_file(path).size(), 21u);
    open_library_file(path.c_str());
    EXPECT_TRUE(library_directory().empty());
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the tests. The
    // comma operator makes watch_fatal_exit run first, and the message shows the name in upper
    // case.
    EXPECT_EXIT((watch_fatal_exit(), open_data_file("any.gif")), ::testing::ExitedWithCode(1),
                "^File not found in library: ANY\\.GIF\\[video 3\\]$");
}

TEST_F(LibraryTest, DirectoryEndsAtAnEntryTheFileDoesNotHoldWhole)
{
    const int32_t seed = 11;
    std::vector<uint8_t> whole = library_header(seed);
    append_library_entry(whole, seed, "a.dat", bytes_of("aaaa"));
    append_library_entry(whole, seed, "b.dat", bytes_of("bbbbbb"));
    // The second entry begins at 21 + 19 + 4 = 44. Its four length bytes start 15 bytes further
    // on, as the writes below assume.
    size_t b_start = 21 + 19 + 4;

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Leaves 18 of the 19 bytes of the second entry header, one too few for it to count.
    std::vector<uint8_t> partial_header(whole.begin(), whole.begin() + static_cast<long>(b_start + 18));
    std::vector<uint8_t> short_data(whole.begin(), whole.end() - 1);
    std::vector<uint8_t> huge_length = whole;
    huge_length[b_start + 15 + 3] = 0xFF;  // data length 0xFF000006: far past the end
    std::vector<uint8_t> backwards = whole;
    for (int i = 0; i < 4; ++i)
        backwards[b_start + 15 + static_cast<size_t>(i)] = 0xFF;  // -1 read as a signed length
    const Case cases[] = {
        {"partial entry header", partial_header},
        {"data one byte short", short_data},
        {"length far past the end", huge_length},
        {"length of -1", backwards},
    };
    // A damaged second entry is dropped without an error and must not take the first one with it:
    // a.dat stays listed and readable.
    for (const Case& c : cases) {
        std::string path = scratch.write("cut.lib", c.file);
        open_library_file(path.c_str());
        ASSERT_EQ(library_directory().size(), 1u) << c.what;
        EXPECT_EQ(library_directory()[0].name, "A.DAT") << c.what;
        EXPECT_EQ(read_member("a.dat"), "aaaa") << c.what;
    }
}

TEST_F(LibraryTest, StoredNamesKeepAtMostTwelveCharactersUpToAZeroByte)
{
    const int32_t seed = -3;
    std::vector<uint8_t> library = library_header(seed);
    append_library_entry(library, seed, "abcdefghijklmn", bytes_of("long"));
    append_library_entry(library, seed, "", bytes_of("nameless"));
    append_library_entry(library, seed, "after", bytes_of("after"));
    // The length is given explicitly because a string_view made from the literal alone would stop
    // at the zero byte, and "cd" would never reach the writer.
    append_library_entry(library, seed, std::string_view("ab\0cd", 5), bytes_of("zero"));
    std::string path = scratch.write("long.lib", library);
    open_library_file(path.c_str());
    ASSERT_EQ(library_directory().size(), 4u);
    EXPECT_EQ(library_directory()[3].name, "AB");  // a zero byte ends a name
    EXPECT_EQ(read_member("ab"), "zero");
    EXPECT_EQ(library_directory()[0].name, "ABCDEFGHIJKL");
    // An entry with an empty name is kept in the directory, so the entries after it keep their
    // places and can still be found.
    EXPECT_EQ(library_directory()[1].name, "");
    EXPECT_EQ(read_member("abcdefghijkl"), "long");
    EXPECT_EQ(read_member("after"), "after");
}

TEST_F(LibraryTest, WithoutLibraryPlainFilesAreRead)
{
    std::string path = scratch.write("plain.dat", bytes_of("plain data"));
    DataFile file = open_data_file(path.c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file.length(), 10);
    EXPECT_EQ(read_member(path.c_str()), "plain data");
    // Without a library, a missing file is reported to the caller and does not end the process,
    // unlike a name missing from a library.
    EXPECT_FALSE(open_data_file(scratch.file("missing.dat").c_str()));
}

TEST_F(LibraryTest, ClosingTheLibraryGoesBackToPlainFiles)
{
    std::string plain = scratch.write("plain.dat", bytes_of("plain"));
    select({{"m", bytes_of("member")}});
    EXPECT_STREQ(selected_library(), scratch.file("test.lib").c_str());
    close_library_file();
    EXPECT_EQ(selected_library(), nullptr);
    EXPECT_EQ(read_member(plain.c_str()), "plain");
}

TEST_F(LibraryTest, SelectingAnotherLibraryReplacesTheDirectory)
{
    select({{"old.dat", bytes_of("old")}});
    std::string other = scratch.write("other.lib", build_library(std::vector<LibraryMemberData>{{"new.dat", bytes_of("new")}}));
    // Selected without closing the first library; the directory must be replaced and not added to,
    // so only new.dat remains.
    open_library_file(other.c_str());
    ASSERT_EQ(library_directory().size(), 1u);
    EXPECT_EQ(read_member("new.dat"), "new");
}

TEST_F(LibraryTest, MemberLoadFailsQuietlyWhenTheLibraryFileHasGone)
{
    std::string path = select({{"m", bytes_of("member")}});
    // The directory was read when the library was selected, so the name is still found after the
    // file is deleted. Only opening the file fails, and that gives an empty DataFile instead of a
    // fatal exit.
    std::filesystem::remove(path);
    EXPECT_FALSE(open_data_file("m"));
}

using LibraryDeathTest = LibraryTest;

TEST_F(LibraryDeathTest, FatalPathsPrintTheirMessageAndExitWithOne)
{
    std::string missing = scratch.file("kestle.009");
    EXPECT_EXIT((watch_fatal_exit(), open_library_file(missing.c_str())), ::testing::ExitedWithCode(1),
                "^" + literal("\nCannot find library file: " + missing + "\n[video 3]") + "$");

    select({{"face.3ds", bytes_of("f")}});
    EXPECT_EXIT((watch_fatal_exit(), open_data_file("Seagull.spr")), ::testing::ExitedWithCode(1),
                "^File not found in library: SEAGULL\\.SPR\\[video 3\\]$");
    EXPECT_EXIT((watch_fatal_exit(), find_library_member("nothing")), ::testing::ExitedWithCode(1),
                "^File not found in library: NOTHING\\[video 3\\]$");

    select({{"face.3ds", bytes_of("f")}}, 5, "SECRET");
    // The member exists, so the password alone causes the exit. By default this ends with video 0;
    // the flag in the next check changes that to 3.
    EXPECT_EXIT((watch_fatal_exit(), open_data_file("face.3ds")), ::testing::ExitedWithCode(1),
                "^Incorrect password\\[video 0\\]$");
    EXPECT_EXIT((watch_fatal_exit(), open_data_file("face.3ds", PASSWORD_FAILURE_RESTORE_TEXT_MODE)),
                ::testing::ExitedWithCode(1), "^Incorrect password\\[video 3\\]$");
}

// The device ends of the sound start-up come through the same exit with their own codes; a message is
// written as given, never read as a format.
TEST(FatalExitDeathTest, EndsWithTheMessageAsGivenAndTheCodeAsked)
{
    struct Case {
        int exit_code;
        bool restore_text;
        const char* message;
        int video;
    };
    // The video number follows restore_text, 3 when it is set and 0 otherwise, whatever the exit
    // code. An empty message leaves just "[video 0]", and the percent signs in the last case must
    // come out unchanged.
    const Case cases[] = {
        {EXIT_DEVICE_FAILED, false, "Error starting playing.\n", 0},
        {EXIT_FAILED, false, "Error loading sound driver.\n", 0},
        {EXIT_FAILED, true, "Read Failed.\n", 3},
        {EXIT_DEVICE_FAILED, false, "", 0},
        {EXIT_FAILED, false, "100% %s %d", 0},
    };
    for (const Case& c : cases)
        EXPECT_EXIT((watch_fatal_exit(), fatal_exit_with(c.exit_code, c.restore_text, c.message)),
                    ::testing::ExitedWithCode(c.exit_code),
                    "^" + literal(std::string(c.message) + "[video " + std::to_string(c.video) + "]") + "$")
            << c.message;
}

}  // namespace
