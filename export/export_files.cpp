#include "export/export_files.h"

namespace qf {

bool write_export_file(platform::OutputFolder& out, std::string_view name,
                       const std::function<bool(platform::OutputFile&, std::string& error)>& fill, std::string& error) {
  std::unique_ptr<platform::OutputFile> f = out.create(name, error);
  if (!f) return false;
  std::string why;
  if (!fill(*f, why)) {
    error = (name.empty() ? std::string("the output") : std::string(name)) + ": " +
            (why.empty() ? std::string("cannot be written") : why);
    return false;  // the working file goes with `f`
  }
  return out.commit(std::move(f), error);
}

bool write_export_text(platform::OutputFolder& out, std::string_view name, std::string_view bytes, std::string& error) {
  return write_export_file(out, name,
                           [bytes](platform::OutputFile& f, std::string& why) {
                             if (f.write(bytes)) return true;
                             why = "cannot be written (is the disk full?)";
                             return false;
                           },
                           error);
}

}  // namespace qf
