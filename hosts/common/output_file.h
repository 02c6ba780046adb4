// Every file the platform writes (--screenshot, --text, --record, --data)
// goes through this one place, so that no file option can replace what it
// should not:
//
//  - A symlink is followed; the final target must be a regular file or
//    absent. A device, FIFO, socket or directory is refused (so /dev/null,
//    /dev/full, and /dev/stdout bound to a pipe are refused).
//  - "-" means standard output, refused when standard output is a terminal.
//  - The check before the run holds the target's folder open (a descriptor
//    kept to the end), so that a symbolic link switched during the run
//    changes nothing: the file goes where the check said.
//  - The file is written to an unnamed temporary in that folder (O_TMPFILE),
//    flushed, linked under a fresh name (TARGET.tmpXXXXXX) and renamed over
//    the target: a symlink stays a symlink, readers never see half a file,
//    and a process killed in any way (SIGKILL too) leaves nothing but at
//    that one instant. Where the file system has no O_TMPFILE (vfat, many
//    NFS mounts), the temporary is named from its creation
//    (O_CREAT|O_EXCL|O_NOFOLLOW), and SIGKILL leaves it behind. A replaced
//    file keeps its mode, and its owner and group where the process may set
//    them. Hard links are not kept: the renamed file is a new inode.
//  - A named temporary is removed on every way out that runs code: commit
//    failure, the OutputFile's destructor, exit(), and every catchable
//    signal whose default action ends the process (see fatal_signals.h).
//    A file written as it goes (--data) asks instead to be put into place
//    on exit() and on those signals (keep_at_any_end).
//  - No file ever takes descriptor 0, 1 or 2: at the start those that are
//    closed are opened on /dev/null (guard_standard_descriptors), and "-"
//    is refused where standard output was closed.
//
// How a file option uses it:
//   1. While parsing options, before the program runs:
//        std::string why;
//        if (!check_output_path(path, why)) -> print "PROGRAM: --OPTION: why", exit 2
//      (`why` names the path and the reason; an empty path is refused.)
//   2. At the end (or for the whole run, for a file written as it goes):
//        OutputFile out;
//        if (!out.open(path, error)) ...           // error names the path
//        fwrite(..., out.stream()) / libpng / giflib on fileno(out.stream())
//        if (!out.commit(error)) ...               // -> exit code 2
//      or, for a file made whole in memory: write_output_file(path, bytes, error).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

// At the very start: notes which of descriptors 0 to 2 are closed, then
// opens each of those on /dev/null, so that no file opened later takes one.
void guard_standard_descriptors();
// True when descriptor `fd` (0 to 2) was closed at the start.
bool standard_descriptor_was_closed(int fd);

// True when `path` names a file that can be written at the end of the run:
// not empty; "-" with standard output open and not a terminal; otherwise the target
// (symlinks followed) is a regular file or absent, its folder exists, is a
// folder and may be written, and the target's name with the temporary
// suffix fits the file system's name limit. Otherwise fills `reason` with
// one line naming the path and the reason. Holds the target's folder open
// for the OutputFile that writes `path` later.
bool check_output_path(const std::string& path, std::string& reason);

// True when two paths that check_output_path took would be written to the
// same place: both "-", or the same name in the same folder once symlinks
// are followed (however each is spelled), so that one file would silently
// replace the other.
bool same_output_file(const std::string& a, const std::string& b);

// One file being written; see the header comment for the rules.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens a fresh temporary in the folder that check_output_path held for
    // `path` (checking it now where it was not checked), or standard output
    // for "-". False, with `error` naming the path, when it cannot.
    bool open(const std::string& path, std::string& error);
    // Where to write; valid between a successful open() and commit()/discard().
    std::FILE* stream() const { return stream_; }
    // Flushes and closes the temporary, gives it the replaced file's mode
    // and owner, and renames it over the target. On any failure (a write
    // error seen by the stream included) removes the temporary and fills
    // `error` with the path and the reason.
    bool commit(std::string& error);
    // For a file written as it goes and whole after every flush (--data):
    // from now on a fatal signal or exit() renames the temporary over the
    // target instead of removing it, so that every end of the process keeps
    // what was flushed. Gives the temporary the replaced file's mode and
    // owner at once. Nothing to do for standard output.
    bool keep_at_any_end(std::string& error);
    // Drops what was written: the temporary is removed, the target untouched.
    void discard();

private:
    bool create_unnamed(std::string& error);
    bool create_named(std::string& error);
    bool open_stream(int fd, std::string& error);
    bool link_to_fresh_name(std::string& error);
    void release_owned_folder();

    std::FILE* stream_ = nullptr;
    bool to_stdout_ = false;
    bool unnamed_ = false;     // O_TMPFILE: no name until the commit links it
    int temp_slot_ = -1;       // registration for a fatal signal
    int folder_fd_ = -1;       // the target's folder, held since the check
    int owned_folder_fd_ = -1; // the folder held by this file alone (not checked before the run)
    std::string shown_path_;   // as the user gave it, for messages
    std::string target_name_;  // the name in the folder that the rename replaces
    std::string temp_name_;    // the temporary's name in the folder, once it has one
};

// The whole of `content` to `path` through an OutputFile.
bool write_output_file(const std::string& path, std::string_view content, std::string& error);

}  // namespace pc
