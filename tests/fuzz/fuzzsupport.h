#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QString>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: a scratch folder for the files a target must hand on by path, and
// an offscreen Qt application for the targets that lay out text. Linked in, it also silences Qt's
// log from the start (the code under test logs every problem it meets).
namespace FuzzSupport {

// Inputs for the PKI interface, whose length 0 names a file: at least a byte, at most a megabyte.
bool memoryInput(size_t size);
// The process's scratch folder, made on first use and removed at exit.
QString scratch();
// Writes the bytes to `name` in the scratch folder; the file's path, or empty on failure.
QString writeScratch(const QString &name, const uint8_t *data, size_t size);
// Makes the offscreen application that fonts need.
void startGui();

} // namespace FuzzSupport

#endif
