#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a scratch folder for the files a target must hand on by path, and
// a quiet, offscreen Qt application for the targets that lay out text.
namespace FuzzSupport {

// The process's scratch folder, made on first use and removed at exit.
QString scratch();
// Writes the bytes to `name` in the scratch folder; the file's path, or empty on failure.
QString writeScratch(const QString &name, const uint8_t *data, size_t size);
// Silences Qt's log (the code under test logs every problem it meets) and, with `gui`, makes the
// offscreen application that fonts need.
void start(bool gui);

} // namespace FuzzSupport

#endif
