#ifndef TESTTRUST_H
#define TESTTRUST_H

#include <QList>

class QString;
class TestCertificate;

// Makes `roots` the only trusted root certificates of the process (none when empty): the user
// settings move into `folder`, whose "roots" subfolder is emptied, holds the roots and becomes the
// installed roots folder, and no user folder is set. False when something could not be written.
bool trustOnly(const QList<TestCertificate> &roots, const QString &folder);
bool trustOnly(const TestCertificate &root, const QString &folder);

#endif
