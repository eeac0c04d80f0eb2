#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tavrin::accessibility {

// Spoken announcements ("Saved to Files. report.pdf"). Qt 6.4 has no announcement event for screen
// readers, so each announcement is logged, kept (the latest few, for tests and for a view that shows
// them) and signalled. Main thread only.
class Announcer : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kept = 32;

    explicit Announcer(QObject* parent = nullptr);

    // An empty text says nothing and is not kept.
    void announce(const QString& text);
    // Oldest first.
    const QStringList& announcements() const { return announcements_; }

Q_SIGNALS:
    void announced(const QString& text);

private:
    QStringList announcements_;
};

} // namespace tavrin::accessibility
