// --data FILE.csv: the data of a run for a spreadsheet. A header row of the
// program's column names, then one row for each trial that the program
// reports finished, in the digits its screen shows. The file is written as
// the run goes, each row flushed whole, and put into place at every end of
// the run: its normal end, Ctrl-Break, a run-time error (through finish),
// and a signal that ends the process (see OutputFile::keep_at_any_end). A
// trial cut off by Ctrl-Break was never reported, so it has no row.
#pragma once

#include <memory>
#include <string>

#include "host.h"
#include "start.h"

namespace pc {

// `host` itself when `path` is empty, so that a run without --data goes
// through no extra call; else `host` wrapped in a host that also writes the
// rows to `path`. Null, with `error` naming the path, when the file cannot
// be created.
std::unique_ptr<Host> with_data_file(std::unique_ptr<Host> host, const std::string& path,
                                     const ProgramInfo& info, std::string& error);

}  // namespace pc
