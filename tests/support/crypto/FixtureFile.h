#ifndef FIXTUREFILE_H
#define FIXTUREFILE_H

class QByteArray;
class QString;
class QTemporaryDir;

// Writes fixture bytes (a der(), pem() or pkcs12() result) to a file; false on failure or for
// empty bytes, so that a fixture that failed to build never passes as a file.
bool writeFixture(const QString &path, const QByteArray &bytes);
// The same for a file of that name in the folder; answers its path, or an empty text on failure.
QString writeFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

#endif
