// Message boxes as QMessageBox in plain text, falling back to standard error without a toolkit, and
// the replaceable handler tests use to record boxes.
#include "toolkit/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

static TMessageBoxHandler &Handler()
{
    static TMessageBoxHandler handler;
    return handler;
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler NewHandler)
{
    TMessageBoxHandler previous = std::move(Handler());
    Handler() = std::move(NewHandler);
    return previous;
}

static std::string &Caption()
{
    static std::string caption;
    return caption;
}

const std::string &MessageBoxCaption() { return Caption(); }

void SetMessageBoxCaption(const std::string &NewCaption) { Caption() = NewCaption; }

static void ShowRealBox(const TMessageBoxRequest &request)
{
    if (!QApplication::instance()) {
        // No toolkit to show a box with: the text must still reach someone.
        std::fprintf(stderr, "%s: %s\n", request.Caption.c_str(), request.Text.c_str());
        return;
    }
    QMessageBox box(request.Kind == mkError ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromUtf8(request.Caption.c_str()), QString::fromUtf8(request.Text.c_str()),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ShowMessageBox(const std::string &Text, TMessageKind Kind)
{
    TMessageBoxRequest request;
    request.Text = Text;
    request.Caption = Caption();
    request.Kind = Kind;
    // A copy, so a handler that replaces itself does not pull the rug.
    TMessageBoxHandler handler = Handler();
    if (handler)
        handler(request);
    else
        ShowRealBox(request);
}
