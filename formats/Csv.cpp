// CSV writer.
#include "Csv.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Numbers.h"
#include "Stop.h"

namespace tarn::csv {

void write(const std::string& path, const std::vector<std::string>& names,
           const std::vector<std::vector<double>>& columns) {
  std::string text;
  for (size_t c = 0; c < names.size(); ++c) {
    if (c) text += ',';
    text += names[c];
  }
  text += '\n';
  const size_t rows = columns.empty() ? 0 : columns[0].size();
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c) text += ',';
      text += fmt::shortest(columns[c][r]);
    }
    text += '\n';
  }
  const std::string tmp = path + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      out.close();
      std::remove(tmp.c_str());
      throw Stop(StopKind::Io, Channel::Messages, " cannot write the table " + path);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    throw Stop(StopKind::Io, Channel::Messages, " cannot write the table " + path + ": " + ec.message());
  }
}

}  // namespace tarn::csv
