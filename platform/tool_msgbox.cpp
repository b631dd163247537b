// tessellon-msgbox: shows the text read from standard input in a modal box
// titled "Assertion Failed" with an error icon and an OK button, and exits
// with 0 once the box has been closed. The library starts it to show an
// assertion report from whichever thread failed, GUI thread included; a
// non-zero exit (no display, toolkit failure) tells it to fall back to
// standard error.

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

std::string ReadStandardInput()
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0)
            text.append(chunk, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string report = ReadStandardInput();
    QApplication application(argc, argv);

    QString text = QString::fromLocal8Bit(report.data(), static_cast<qsizetype>(report.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QMessageBox box(QMessageBox::Critical, QStringLiteral("Assertion Failed"), text,
                    QMessageBox::Ok);
    // A report quotes source code: "a < b" must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return 0;
}
