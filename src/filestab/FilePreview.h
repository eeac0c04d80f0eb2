#pragma once

#include "FilePreviewReader.h"
#include "files/TavrinFileEntry.h"
#include "files/thumbnails/ContentPicture.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Log.h"
#include "preview/VideoPlayer.h"
#include "surface/ui/FilePreviewLease.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace tavrin::filestab {

// The in-app preview of an opened file: an image fitted to the screen, a PDF's pages one under the
// other (drawn as they come into view, a few kept), a text's first half megabyte, or a video playing
// in the shared video player (its first frame decoded first, as the poster and the proof it reads). The lease keeps
// the file readable until the preview closes. A file that turns out not to decode closes the preview
// and is reported with the "can’t preview" text. QML draws what it says. Main thread.
class FilePreview final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The name as the bar shows it: readable and isolated.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // "image", "pdf", "text" or "video"; empty while nothing is shown.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The image, the PDF's first page, or the video's first frame.
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(QSizeF pictureSize READ pictureSize NOTIFY changed)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The video's player (preview::VideoPlayer) while a video shows.
    Q_PROPERTY(QObject* videoPlayer READ videoPlayer NOTIFY changed)
    // Raised whenever a page was drawn or dropped.
    Q_PROPERTY(int pagesRevision READ pagesRevision NOTIFY pagesChanged)

public:
    static constexpr int kKeptPages = 8;

    static QString cannotPreviewText();
    // Whether the preview reads files of this type at all.
    static bool canShow(const UTType& type);

    FilePreview(FilePreviewReader& reader, std::function<void(const QString&)> failed, QObject* parent = nullptr);

    // Shows the opened file, replacing what was shown; `pixelLimit` bounds pictures and pages.
    void show(const files::TavrinFileEntry& file, std::unique_ptr<surface::FilePreviewLease> lease, int pixelLimit);
    // Ends the preview and lets the file go.
    Q_INVOKABLE void close();
    // The drawn page, null until drawn; asking for a page not drawn yet draws it.
    Q_INVOKABLE QImage page(int index);
    // The drawn page's size in pixels; the first page's until it is drawn.
    Q_INVOKABLE QSizeF pageSize(int index) const;
    Q_INVOKABLE bool isPageDrawn(int index) const;

    bool shown() const { return lease_ != nullptr; }
    QString name() const { return name_; }
    QString title() const;
    QString kind() const;
    bool loading() const { return loading_; }
    QImage picture() const { return picture_; }
    QSizeF pictureSize() const { return picture_.size(); }
    int pageCount() const { return pageCount_; }
    QString text() const { return text_; }
    QObject* videoPlayer() const { return player_.get(); }
    int pagesRevision() const { return pagesRevision_; }

Q_SIGNALS:
    void changed();
    void pagesChanged();

private:
    Task<> read(Lifetime::Watch current);
    Task<> drawPage(int index, Lifetime::Watch current);
    void fail();
    QString path() const { return lease_->access().readPath(); }

    FilePreviewReader& reader_;
    std::function<void(const QString&)> failed_;
    std::unique_ptr<surface::FilePreviewLease> lease_;
    files::ContentKind kind_ = files::ContentKind::None;
    QString name_;
    int pixelLimit_ = 0;
    bool loading_ = false;
    QImage picture_;
    int pageCount_ = 0;
    QString text_;
    // Deleted later: QML may still hold it as the preview closes.
    std::unique_ptr<preview::VideoPlayer, void (*)(preview::VideoPlayer*)> player_{
        nullptr, [](preview::VideoPlayer* player) { player->deleteLater(); }};
    std::map<int, QImage> pages_;
    QSet<int> drawing_;
    int lastAsked_ = 0;
    int pagesRevision_ = 0;
    // The log ("Files" category) says which file shows and when it closed, for whoever drives the window.
    Logger log_{"local.tavrin-vask", "Files"};
    // Renewed for every file shown, so that what was read for an earlier one is dropped.
    Lifetime showing_;
};

} // namespace tavrin::filestab
