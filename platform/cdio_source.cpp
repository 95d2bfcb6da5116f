/*
 * Opens a CD-ROM drive through libcdio and destroys the handle along with the object, unless the
 * open failed.
 */
#include "platform/cdio_source.h"

#include <cdio/cdio.h>

namespace qf::platform {

CdioSource::CdioSource(const std::string& device, std::string& error) {
  cdio_ = cdio_open(device.c_str(), DRIVER_DEVICE);
  if (cdio_ == nullptr) error = "cannot read the CD-ROM drive " + device;
}

CdioSource::~CdioSource() {
  if (cdio_ != nullptr) cdio_destroy(cdio_);
}

}  // namespace qf::platform
