/*
 * Runs ByteFiles on a temporary folder that plays drive A and checks opening, reading, closing,
 * deleting and the fatal errors. Tests place and inspect files directly through TempDrive, while
 * ByteFiles reaches them by DOS-style names. An open file has one position shared by both kinds of
 * read: a positioned read moves it and the next-byte read goes on from there. An error ends the
 * program with a ProgramEnd, and its message is then read back from the console's text screen.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "headless/headless_host.h"
#include "logo/byte_file.h"
#include "support/logo_fixture.h"

namespace guess {
namespace {

using testing::Bytes;
using testing::end_of;
using testing::TempDrive;

// The message of a fatal error report on the text screen, "" when none.
std::string fatal_message(const Console& con) {
  // Looks for the fixed middle part of a report and returns what stands before it, so "File not
  // found in module GUESS_A  at address ..." gives "File not found". The topmost match wins: an
  // older report still on the screen would hide a newer one below it.
  for (int r = 1; r <= TEXT_ROWS; ++r) {
    const std::string row = con.text().row_text(r);
    const auto at = row.find(" in module GUESS_A  at address ");
    if (at != std::string::npos) return row.substr(0, at);
  }
  return "";
}

// The order of the members matters: con is built on host, and files on con and the drive's path.
// Destruction runs backwards, so files goes first, while the console and the drive object still
// exist.
struct ByteFileTest : ::testing::Test {
  HeadlessHost host;
  Console con{host, "GUESS_A "};
  TempDrive drive;
  ByteFiles files{con, drive.path()};

  // Runs f, which must end the program with a fatal error; returns its message.
  std::string fatal(const std::function<void()>& f) {
    const ProgramEnd e = end_of(f);
    EXPECT_EQ(e.kind, ProgramEnd::Kind::fatal_error);
    return fatal_message(con);
  }
};

// Reading past the end gives 0 and is no error, so a caller can tell the end from a stored zero
// byte only by the length.
TEST_F(ByteFileTest, OneByteFileGivesItsByteThenZero) {
  drive.write("ONE.BIN", {0xAB});
  const ByteFile f = files.open_byte_file("A:\\ONE.BIN");
  EXPECT_EQ(files.file_length(f), 1);
  EXPECT_EQ(files.read_next_byte(f), 0xAB);
  EXPECT_EQ(files.read_next_byte(f), 0);
  EXPECT_EQ(files.read_next_byte(f), 0);
  // The position stayed at the end: a positioned read and the next byte agree.
  EXPECT_EQ(files.read_byte_at(f, 1), 0xAB);
  EXPECT_EQ(files.read_next_byte(f), 0);
  EXPECT_EQ(files.file_length(f), 1);
}

TEST_F(ByteFileTest, PositionedReadsCountFromOneAndMoveThePosition) {
  // Reading position 3 gives 30 and leaves the position behind it, so the next byte is 40; after
  // position 1 the next is 20. The largest int as a position must also give 0, without overflowing
  // on the way.
  drive.write("DATA.BIN", {10, 20, 30, 40});
  const ByteFile f = files.open_byte_file("A:\\DATA.BIN");
  EXPECT_EQ(files.read_byte_at(f, 3), 30);
  EXPECT_EQ(files.read_next_byte(f), 40);
  EXPECT_EQ(files.read_byte_at(f, 1), 10);
  EXPECT_EQ(files.read_next_byte(f), 20);
  EXPECT_EQ(files.read_byte_at(f, 5), 0);  // one past the end
  EXPECT_EQ(files.read_byte_at(f, 2147483647), 0);
}

TEST_F(ByteFileTest, PositionZeroIsABadRecordNumber) {
  drive.write("DATA.BIN", {1, 2});
  const ByteFile f = files.open_byte_file("A:\\DATA.BIN");
  EXPECT_EQ(fatal([&] { files.read_byte_at(f, 0); }), "Bad record number");
}

TEST_F(ByteFileTest, NegativePositionIsABadRecordNumber) {
  drive.write("DATA.BIN", {1, 2});
  const ByteFile f = files.open_byte_file("A:\\DATA.BIN");
  // The smallest int is written as a subtraction because 2147483648 does not fit an int and cannot
  // simply be negated. Taking 1 from this position before checking it would overflow.
  EXPECT_EQ(fatal([&] { files.read_byte_at(f, -2147483647 - 1); }), "Bad record number");
}

TEST_F(ByteFileTest, MissingFileIsCreatedEmptyAndStaysUntilDeleted) {
  const ByteFile f = files.open_byte_file("A:\\NEW.BMP");
  EXPECT_TRUE(drive.exists("NEW.BMP"));
  EXPECT_EQ(files.file_length(f), 0);
  EXPECT_EQ(files.read_next_byte(f), 0);
  files.close_file(f);
  EXPECT_TRUE(drive.exists("NEW.BMP"));
  files.delete_file("A:\\NEW.BMP");
  EXPECT_FALSE(drive.exists("NEW.BMP"));
  EXPECT_EQ(files.open_count(), 0u);
}

// The file made for a missing name has ordinary attributes whatever the umask:
// its owner may read and write it, so the deletion that follows is allowed.
TEST_F(ByteFileTest, CreatedFileIsOwnerWritableWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;  // the permission bits the file gets
  };
  // The mode is 0666 less the umask, with read and write for the owner put back. Umask 0222 leaves
  // 0444, and adding 0600 gives 0644; umask 0777 leaves nothing, so the result is 0600.
  for (const Case c : {Case{0022, 0644}, Case{0222, 0644}, Case{0777, 0600}, Case{0027, 0640}, Case{0, 0666}}) {
    SCOPED_TRACE(::testing::Message() << "umask " << std::oct << c.umask);
    // The umask belongs to the whole process. The second call puts the old one back before any
    // assertion can leave the test, and returns the one in force until then, which shows whether
    // the open changed it.
    const mode_t before = ::umask(c.umask);
    const ByteFile f = files.open_byte_file("A:\\NEW.BMP");
    const mode_t after = ::umask(before);
    EXPECT_EQ(after, c.umask) << "the umask is as it was";
    struct stat st {};
    ASSERT_EQ(::stat((drive.path() / "NEW.BMP").c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds as well.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    files.close_file(f);
    // The file must go before the next case, since a file that already exists would keep its old
    // mode.
    files.delete_file("A:\\NEW.BMP");
    EXPECT_FALSE(drive.exists("NEW.BMP"));
  }
}

// Another program on the same drive may delete the file between this one's
// open and its deletion: the deletion is then done, not "File not found".
TEST_F(ByteFileTest, FileDeletedByAnotherProgramAfterTheOpen) {
  const ByteFile f = files.open_byte_file("A:\\NEW.BMP");
  files.close_file(f);
  // Removed directly, so ByteFiles is not told of it.
  ASSERT_EQ(::unlink((drive.path() / "NEW.BMP").c_str()), 0);
  EXPECT_NO_THROW(files.delete_file("A:\\NEW.BMP")) << fatal_message(con);

  // Only a file opened here counts so: another name still must exist.
  EXPECT_EQ(fatal([&] { files.delete_file("A:\\OTHER.BMP"); }), "File not found");
}

TEST_F(ByteFileTest, ReadOnlyFileOpensAndReads) {
  drive.write("RO.BIN", {7, 8, 9});
  // With read permission only, the open must succeed without write access.
  ASSERT_EQ(::chmod((drive.path() / "RO.BIN").c_str(), 0444), 0);
  const ByteFile f = files.open_byte_file("A:\\RO.BIN");
  EXPECT_EQ(files.file_length(f), 3);
  EXPECT_EQ(files.read_byte_at(f, 2), 8);
  EXPECT_EQ(drive.read("RO.BIN"), (Bytes{7, 8, 9}));
}

TEST_F(ByteFileTest, DeleteOfAMissingFile) {
  EXPECT_EQ(fatal([&] { files.delete_file("A:\\NONE.BMP"); }), "File not found");
}

TEST_F(ByteFileTest, DeleteOfAnOpenFile) {
  drive.write("OPEN.BIN", {1});
  // The returned handle is dropped, but the file stays open in files. The deletion spells the name
  // in lower case, so the check has to recognise the file, not the spelling.
  files.open_byte_file("A:\\OPEN.BIN");
  EXPECT_EQ(fatal([&] { files.delete_file("a:\\open.bin"); }), "File already open");
  EXPECT_TRUE(drive.exists("OPEN.BIN"));
}

TEST_F(ByteFileTest, DeleteOfAReadOnlyFile) {
  drive.write("RO.BIN", {1});
  // POSIX lets a file be removed whenever its folder is writable, whatever the file's own mode, so
  // a plain unlink would normally succeed here; the refusal has to come from ByteFiles.
  ASSERT_EQ(::chmod((drive.path() / "RO.BIN").c_str(), 0444), 0);
  EXPECT_EQ(fatal([&] { files.delete_file("A:\\RO.BIN"); }), "Path/File access error");
  EXPECT_TRUE(drive.exists("RO.BIN"));
}

TEST_F(ByteFileTest, MissingDriveFolderIsADiskNotReady) {
  // Uses the fixture's console, because fatal() reads the message from that screen. Although a
  // missing file is created on opening, a missing drive folder must not be.
  ByteFiles nowhere{con, drive.path() / "no_such_folder"};
  EXPECT_EQ(fatal([&] { nowhere.open_byte_file("A:\\LOGO.BMP"); }), "Disk not ready");
  EXPECT_FALSE(std::filesystem::exists(drive.path() / "no_such_folder"));
}

TEST_F(ByteFileTest, OtherDriveLettersHaveNoDisk) {
  // The file exists on drive A, so an open that ignored the drive letter would succeed and fail
  // the test.
  drive.write("LOGO.BMP", {1});
  EXPECT_EQ(fatal([&] { files.open_byte_file("B:\\LOGO.BMP"); }), "Disk not ready");
}

TEST_F(ByteFileTest, NamesMatchWithoutCaseAndWalkFolders) {
  drive.write("Pics/Logo.bmp", {42});
  struct Case {
    const char* name;
  } cases[] = {{"A:\\PICS\\LOGO.BMP"}, {"a:\\pics\\logo.bmp"}, {"A:PICS\\LOGO.BMP"}, {"\\PICS\\.\\LOGO.BMP"},
               {"A:\\..\\..\\PICS\\LOGO.BMP"}, {"A:\\PICS\\..\\PICS\\LOGO.BMP"}};
  for (const Case& c : cases) {
    const ByteFile f = files.open_byte_file(c.name);
    EXPECT_EQ(files.read_next_byte(f), 42) << c.name;
    files.close_file(f);
  }
  // Nothing new was created on the way.
  std::size_t entries = 0;
  // Counts the folder Pics and the file in it. A name that failed to match would have added an
  // entry, since opening a missing file creates it.
  for (auto it = std::filesystem::recursive_directory_iterator(drive.path());
       it != std::filesystem::recursive_directory_iterator(); ++it)
    ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST_F(ByteFileTest, DotDotNeverLeavesTheDriveFolder) {
  const ByteFile f = files.open_byte_file("A:\\..\\ESCAPE.BMP");
  files.close_file(f);
  EXPECT_TRUE(drive.exists("ESCAPE.BMP"));
  EXPECT_FALSE(std::filesystem::exists(drive.path().parent_path() / "ESCAPE.BMP"));
}

TEST_F(ByteFileTest, MissingFolderOnTheWayIsPathNotFound) {
  // Only the last part of a name is created when missing, not a folder before it.
  EXPECT_EQ(fatal([&] { files.open_byte_file("A:\\NOWHERE\\LOGO.BMP"); }), "Path not found");
}

TEST_F(ByteFileTest, AFolderIsNoFile) {
  std::filesystem::create_directory(drive.path() / "LOGO.BMP");
  EXPECT_EQ(fatal([&] { files.open_byte_file("A:\\LOGO.BMP"); }), "Path/File access error");
}

TEST_F(ByteFileTest, ReadsGoToTheHostInLargePieces) {
  Bytes big(65078);
  // Neighbouring bytes differ and the pattern repeats after 256, so a read that is off by anything
  // but a multiple of 256 gives a wrong value.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + 3);
  drive.write("BIG.BIN", big);
  const ByteFile f = files.open_byte_file("A:\\BIG.BIN");
  // Bottom-up rows, as the drawing reads them, then the whole file forwards.
  for (int row = 199; row >= 0; --row)
    for (int x = 0; x < 320; ++x) {
      // Positions count from 1, so the rows start behind 1078 bytes. The last pixel, x = 319 in
      // row 199, is at 1079 + 319 + 63680 = 65078, the last byte of the file.
      const int pos = 1079 + x + 320 * row;
      ASSERT_EQ(files.read_byte_at(f, pos), big[pos - 1]) << pos;
    }
  for (std::size_t i = 0; i < big.size(); ++i) ASSERT_EQ(files.read_byte_at(f, static_cast<int>(i + 1)), big[i]);
  EXPECT_EQ(files.read_byte_at(f, 65079), 0);
  // The rows are read from the end of the file towards its start, so a buffer refilled for each
  // row would already need 200 reads.
  EXPECT_LE(files.host_reads(), 8u);
}

TEST_F(ByteFileTest, LengthBeyondThe32BitRangeIsAnOverflow) {
  const auto path = drive.path() / "HUGE.BIN";
  drive.write("HUGE.BIN", {});
  // A sparse file of 2 GiB: one byte more than the length can hold.
  ASSERT_EQ(::truncate(path.c_str(), 2147483648LL), 0);
  // The open itself succeeds; the error comes when the length is asked for, as the largest value
  // it can give is 2147483647.
  const ByteFile f = files.open_byte_file("A:\\HUGE.BIN");
  EXPECT_EQ(fatal([&] { files.file_length(f); }), "Overflow");
}

TEST_F(ByteFileTest, FilesStillOpenAreClosedWithTheirOwner) {
  drive.write("DATA.BIN", {1});
  {
    // The handle is not kept, so only the end of this block, which destroys scoped, closes the
    // file.
    ByteFiles scoped{con, drive.path()};
    scoped.open_byte_file("A:\\DATA.BIN");
    EXPECT_EQ(scoped.open_count(), 1u);
  }
  // Nothing holds the file open any more: it can be deleted.
  files.delete_file("A:\\DATA.BIN");
  EXPECT_FALSE(drive.exists("DATA.BIN"));
}

TEST(DefaultDrive, EnvironmentNamesTheFolder) {
  const char* old = std::getenv("GUESS_DRIVE_A");
  // Copied at once, because changing the environment may invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  ::setenv("GUESS_DRIVE_A", "/some/where", 1);
  EXPECT_EQ(ByteFiles::default_drive_folder(), std::filesystem::path("/some/where"));
  ::unsetenv("GUESS_DRIVE_A");
  const auto beside = ByteFiles::default_drive_folder();
  EXPECT_EQ(beside.filename(), "drive_a");
  // Tests the pointer and not the copy, since an unset variable and an empty one both leave the
  // copy empty. If it was unset before, it stays unset.
  if (old) ::setenv("GUESS_DRIVE_A", saved.c_str(), 1);
}

}  // namespace
}  // namespace guess
