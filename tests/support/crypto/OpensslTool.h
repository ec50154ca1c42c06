#ifndef OPENSSLTOOL_H
#define OPENSSLTOOL_H

#include <QByteArray>
#include <QStringList>

// The openssl command-line tool as an independent check of what the code under test writes.
class OpensslTool
{
public:
    // Runs "openssl" with the arguments and the input on its standard input; answers its exit
    // code, or -1 when it did not start or finish within 60 seconds. Standard output and
    // standard error go to the output when one is given.
    static int run(const QStringList &arguments, QByteArray *output = nullptr, const QByteArray &input = QByteArray());
    // The same for another command-line tool.
    static int runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
                       const QByteArray &input = QByteArray());
};

#endif
