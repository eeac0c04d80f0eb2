/*
 * Keeps one service published for as long as the connection allows. avahiStateChanged() makes or
 * frees the entry group as publishing() changes, publish() fills and commits it, and
 * groupStateChanged() turns Avahi's reports into the handler's Established and Failed events. A
 * failure the connection does not mend by starting over is final: failed_ stays set, and later
 * updates and state changes do nothing.
 */
#include "platform/dnssd/AvahiRegistration.h"

#include "platform/dnssd/AvahiConvert.h"
#include "platform/runtime/MainThread.h"

#include <avahi-common/error.h>

namespace tavrin::dnssd {

namespace {
// No implicit cookie entry: the TXT record is exactly what the caller gave.
constexpr auto kPublishFlags = AVAHI_PUBLISH_NO_COOKIE;

// Null lets Avahi choose the default domain. The pointer is into `domain`, which has to outlive
// the call it is used in.
const char* domainOf(const QByteArray& domain) {
    return domain.isEmpty() ? nullptr : domain.constData();
}
} // namespace

AvahiRegistration::AvahiRegistration(AvahiConnection& connection, const ServiceName& service,
                                     std::uint16_t port, const TxtRecord& txt, Handler handler)
    : connection_(connection), service_(service), port_(port), txt_(txt), handler_(std::move(handler)) {
    connection_.addObserver(*this);
    // The daemon may be running already, in which case no change would come to start publishing.
    avahiStateChanged();
}

AvahiRegistration::~AvahiRegistration() {
    connection_.removeObserver(*this);
    freeGroup();
}

void AvahiRegistration::updateTxt(const TxtRecord& txt) {
    if (failed_) {
        return;
    }
    // Kept even without a group, so that the next publish() sends the latest record.
    txt_ = txt;
    if (group_ == nullptr) {
        return;
    }
    const auto list = avahi::txtList(txt_);
    const int result = avahi_entry_group_update_service_txt_strlst(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kPublishFlags, service_.name.toUtf8().constData(),
        service_.type.toUtf8().constData(), domainOf(service_.domain.toUtf8()), list.get());
    if (result < 0 && !connection_.startOverAfter(result)) {
        fail(result);
    }
}

void AvahiRegistration::avahiStateChanged() {
    if (failed_) {
        return;
    }
    if (connection_.publishing() && group_ == nullptr) {
        publish(*connection_.client());
    } else if (!connection_.publishing()) {
        // Also reached while the daemon registers or has a collision over its host name: the group
        // is made afresh once it runs again.
        freeGroup();
    }
}

void AvahiRegistration::onGroupState(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    static_cast<AvahiRegistration*>(self)->groupStateChanged(group, state);
}

void AvahiRegistration::publish(AvahiClient& client) {
    // The first state change is reported from inside avahi_entry_group_new, before group_ is set; only
    // the uncommitted state comes that way.
    group_ = avahi_entry_group_new(&client, &AvahiRegistration::onGroupState, this);
    if (group_ == nullptr) {
        const int error = avahi_client_errno(&client);
        if (!connection_.startOverAfter(error)) {
            fail(error);
        }
        return;
    }
    const QByteArray domain = service_.domain.toUtf8();
    const auto list = avahi::txtList(txt_);
    int result = avahi_entry_group_add_service_strlst(
        group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kPublishFlags, service_.name.toUtf8().constData(),
        service_.type.toUtf8().constData(), domainOf(domain), nullptr, port_, list.get());
    // Nothing is announced before the commit, which a failed add skips. When the connection starts
    // over, group_ stays set until the notification finds publishing() false and frees it; the
    // next client then gets a new group.
    if (result >= 0) {
        result = avahi_entry_group_commit(group_);
    }
    // A daemon that did not answer gets the service again from the new client.
    if (result < 0 && !connection_.startOverAfter(result)) {
        fail(result);
    }
}

void AvahiRegistration::groupStateChanged(AvahiEntryGroup* group, AvahiEntryGroupState state) {
    // group_ is still null during avahi_entry_group_new, so the report from there is dropped here.
    if (group != group_ || failed_) {
        return;
    }
    switch (state) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        // A restarted daemon establishes the service again, but the handler hears of it once.
        if (!established_) {
            established_ = true;
            postToMain([handler = handler_] { handler(Event::Established, std::nullopt); });
        }
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        fail(AVAHI_ERR_COLLISION);
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        fail(avahi_client_errno(avahi_entry_group_get_client(group)));
        break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

void AvahiRegistration::fail(int avahiError) {
    failed_ = true;
    freeGroup();
    const auto error = avahi::error(avahiError);
    // The handler is copied, as this object may be gone before the main thread runs it.
    postToMain([handler = handler_, error] { handler(Event::Failed, error); });
}

void AvahiRegistration::freeGroup() {
    if (group_ != nullptr) {
        avahi_entry_group_free(group_);
        group_ = nullptr;
    }
}

} // namespace tavrin::dnssd
