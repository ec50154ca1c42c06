#ifndef TESTTRUST_H
#define TESTTRUST_H

class QString;
class TestCertificate;

// Makes `root` the one trusted root certificate of the process: the user settings move into
// `folder`, whose "roots" subfolder holds the root and becomes the installed roots folder, and no
// user folder is set. False when something could not be written.
bool trustOnly(const TestCertificate &root, const QString &folder);

#endif
