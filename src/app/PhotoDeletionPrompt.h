#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin::app {

// The desktop's stand-in for the system's confirmation before photos go to Recently Deleted: the photo
// library asks it, the workspace shows it as an alert, and the user's choice answers the library once.
// A second question while one is shown declines the first. Main thread.
class PhotoDeletionPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message CONSTANT)

public:
    using Answer = std::function<void(bool confirmed)>;

    // `photos` and `videos` are how many of each the library would move.
    void ask(int photos, int videos, Answer answer);
    Q_INVOKABLE void confirm() { finish(true); }
    Q_INVOKABLE void decline() { finish(false); }

    bool shown() const { return static_cast<bool>(answer_); }
    const QString& title() const { return title_; }
    static QString message();
    // "Delete this photo?", "Delete 3 videos?", "Delete 4 items?".
    static QString titleFor(int photos, int videos);

Q_SIGNALS:
    void changed();

private:
    void finish(bool confirmed);

    Answer answer_;
    QString title_;
};

} // namespace tavrin::app
