/*
 * Keeps one previewed file at a time and reads its content in coroutines. show() closes what was
 * there, stores the kind, lease and name, and starts read(), which publishes the result or ends in
 * fail(). Later PDF pages are drawn when page() asks for them. close() renews showing_, so a read
 * or drawing still under way finds its watch dead and returns without touching the members. path()
 * dereferences the lease, so it needs a file to be shown.
 */
#include "FilePreview.h"

#include "files/thumbnails/ContentPicture.h"
#include "platform/runtime/PrintableText.h"

#include <cstdlib>

namespace tavrin::filestab {

namespace {

using files::ContentKind;

} // namespace

QString FilePreview::cannotPreviewText() {
    return QStringLiteral("Quick Look can’t preview this file.");
}

bool FilePreview::canShow(const UTType& type) {
    switch (files::contentKind(type)) {
    case ContentKind::Image:
    case ContentKind::Pdf:
    case ContentKind::Text:
    case ContentKind::Movie:
        return true;
    case ContentKind::None:
        break;
    }
    return false;
}

FilePreview::FilePreview(FilePreviewReader& reader, std::function<void(const QString&)> failed, QObject* parent)
    : QObject(parent), reader_(reader), failed_(std::move(failed)) {}

void FilePreview::show(const files::TavrinFileEntry& file, std::unique_ptr<surface::FilePreviewLease> lease,
                       int pixelLimit) {
    // Closing comes before the type check, so a file of an unsupported type still ends the earlier
    // preview.
    close();
    if (!canShow(file.type)) {
        fail();
        return;
    }
    kind_ = files::contentKind(file.type);
    lease_ = std::move(lease);
    name_ = file.name;
    pixelLimit_ = std::max(1, pixelLimit);
    loading_ = true;
    Q_EMIT changed();
    detach(read(showing_.watch()));
}

void FilePreview::close() {
    showing_.renew();
    // Taken before the lease goes, since shown() looks at the lease. Closing with nothing shown
    // then raises no signals, which lets show() and fail() call this unconditionally.
    const bool wasShown = shown();
    const QString shownName = name_;
    lease_.reset();
    kind_ = ContentKind::None;
    name_.clear();
    loading_ = false;
    picture_ = QImage();
    pageCount_ = 0;
    text_.clear();
    player_.reset();
    pages_.clear();
    drawing_.clear();
    lastAsked_ = 0;
    if (wasShown) {
        log_.info("preview of {} closed", shownName);
        Q_EMIT changed();
        ++pagesRevision_;
        Q_EMIT pagesChanged();
    }
}

QString FilePreview::title() const {
    return isolatedName(name_);
}

QString FilePreview::kind() const {
    switch (kind_) {
    case ContentKind::Image:
        return QStringLiteral("image");
    case ContentKind::Pdf:
        return QStringLiteral("pdf");
    case ContentKind::Text:
        return QStringLiteral("text");
    case ContentKind::Movie:
        return QStringLiteral("video");
    case ContentKind::None:
        break;
    }
    return {};
}

// Each branch takes the path from the lease before it suspends and checks the watch right after.
// By then the lease may be gone or belong to another file, so no member may be touched before that
// check.
Task<> FilePreview::read(Lifetime::Watch current) {
    bool read = false;
    if (kind_ == ContentKind::Image) {
        auto decoding = reader_.picture(path(), pixelLimit_);
        QImage image = co_await std::move(decoding);
        if (!current.alive()) {
            co_return;
        }
        read = !image.isNull();
        picture_ = std::move(image);
    } else if (kind_ == ContentKind::Pdf) {
        auto opening = reader_.pages(path(), pixelLimit_);
        FilePreviewReader::Pages pages = co_await std::move(opening);
        if (!current.alive()) {
            co_return;
        }
        // A PDF counts as read when it has a page and the first one could be drawn. That page also
        // starts pages_, so page(0) answers without drawing it again.
        read = pages.count > 0 && !pages.first.isNull();
        pageCount_ = read ? pages.count : 0;
        picture_ = pages.first;
        if (read) {
            pages_[0] = std::move(pages.first);
        }
    } else if (kind_ == ContentKind::Text) {
        auto reading = reader_.text(path());
        std::optional<QString> text = co_await std::move(reading);
        if (!current.alive()) {
            co_return;
        }
        read = text.has_value();
        text_ = text.value_or(QString());
    } else if (kind_ == ContentKind::Movie) {
        auto decoding = reader_.videoFrame(path(), pixelLimit_);
        QImage frame = co_await std::move(decoding);
        if (!current.alive()) {
            co_return;
        }
        read = !frame.isNull();
        picture_ = std::move(frame);
        if (read) {
            player_.reset(new preview::VideoPlayer(std::make_unique<preview::LocalVideoFile>(path())));
        }
    }
    if (!read) {
        fail();
        co_return;
    }
    loading_ = false;
    log_.info("previewing {} as {}", name_, kind());
    Q_EMIT changed();
    ++pagesRevision_;
    Q_EMIT pagesChanged();
}

QImage FilePreview::page(int index) {
    if (kind_ != ContentKind::Pdf || index < 0 || index >= pageCount_) {
        return {};
    }
    // Noted even when the page is ready, since drawPage() drops pages by their distance from it.
    lastAsked_ = index;
    if (const auto found = pages_.find(index); found != pages_.end()) {
        return found->second;
    }
    // The index stays in drawing_ until its image arrives, so repeated calls meanwhile start no
    // second drawing and get a null image.
    if (!drawing_.contains(index)) {
        drawing_.insert(index);
        detach(drawPage(index, showing_.watch()));
    }
    return {};
}

// A page that failed to draw is stored as a null image, so being in pages_ is not enough.
bool FilePreview::isPageDrawn(int index) const {
    const auto found = pages_.find(index);
    return found != pages_.end() && !found->second.isNull();
}

QSizeF FilePreview::pageSize(int index) const {
    if (const auto found = pages_.find(index); found != pages_.end() && !found->second.isNull()) {
        return found->second.size();
    }
    return picture_.size();
}

Task<> FilePreview::drawPage(int index, Lifetime::Watch current) {
    auto drawing = reader_.page(path(), index, pixelLimit_);
    QImage image = co_await std::move(drawing);
    if (!current.alive()) {
        co_return;
    }
    drawing_.remove(index);
    pages_[index] = std::move(image);
    // Only the pages nearest to the one last asked for stay drawn.
    while (pages_.size() > std::size_t(kKeptPages)) {
        // The map is sorted by index, so the farthest page is at one of its ends. With pages 0 to
        // 8 held and 8 last asked for, the distances are 8 and 0, and page 0 goes. On a tie the
        // lower index goes.
        const auto farthest = std::abs(pages_.begin()->first - lastAsked_) >= std::abs(pages_.rbegin()->first - lastAsked_)
                                  ? pages_.begin()
                                  : std::prev(pages_.end());
        pages_.erase(farthest);
    }
    ++pagesRevision_;
    Q_EMIT pagesChanged();
}

// Closes before reporting, so the callback finds the preview already empty.
void FilePreview::fail() {
    close();
    if (failed_) {
        failed_(cannotPreviewText());
    }
}

} // namespace tavrin::filestab
