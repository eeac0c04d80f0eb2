/*
 * Connects two OpenSSL ends over a loopback socket inside one process and times traffic between
 * them, and separately times the bare cipher. The constructor does the listening, connecting and
 * handshake, so the measuring methods find both ends ready and reuse that one connection one after
 * another. Each measuring method starts one thread per end, joins both and takes the wall time
 * around them. A failed call goes to fail(), so no method reports an error to its caller.
 */
#include "RawTls.h"

#include "CpuTime.h"
#include "LinkBench.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrin::bench {
namespace {

// Both callbacks below copy out these same 32 bytes, which is what lets the two ends derive the
// same session keys.
constexpr unsigned char kPsk[32] = {'b', 'e', 'n', 'c', 'h'};
constexpr const char* kIdentity = "tavrin-vask-v1";
// The largest plaintext a TLS 1.2 record carries, 16384 bytes, so that the cipher loop works in
// the same pieces as a full stream.
constexpr int kRecordSize = 16 * 1024;

// A return of 0 tells OpenSSL there is no key for this identity, and the handshake then fails;
// otherwise the result is the key's length in bytes, here 32.
unsigned int serverPsk(SSL*, const char* identity, unsigned char* psk, unsigned int maxLength) {
    if (std::strcmp(identity, kIdentity) != 0 || maxLength < sizeof kPsk) {
        return 0;
    }
    std::memcpy(psk, kPsk, sizeof kPsk);
    return sizeof kPsk;
}

unsigned int clientPsk(SSL*, const char*, char* identity, unsigned int maxIdentity, unsigned char* psk,
                       unsigned int maxLength) {
    // The extra 1 is for the terminating zero that strcpy writes below.
    if (std::strlen(kIdentity) + 1 > maxIdentity || maxLength < sizeof kPsk) {
        return 0;
    }
    std::strcpy(identity, kIdentity);
    std::memcpy(psk, kPsk, sizeof kPsk);
    return sizeof kPsk;
}

// The minimum and maximum version are the same, which leaves TLS 1.2 as the one choice, and the
// list holds a single cipher suite. The handshake therefore settles on that pair or fails, and
// figures from different runs compare the same protocol.
SSL_CTX* makeContext(bool server) {
    SSL_CTX* context = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!context || !SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) ||
        !SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION) ||
        !SSL_CTX_set_cipher_list(context, "PSK-AES128-GCM-SHA256")) {
        fail("cannot make an OpenSSL context");
    }
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    // Read ahead in large pieces, as a tuned stream would: one system call serves many records.
    SSL_CTX_set_read_ahead(context, 1);
    // 256 KiB holds about sixteen full records, so one read from the socket can feed many SSL_read
    // calls.
    SSL_CTX_set_default_read_buffer_len(context, 256 * 1024);
    if (server) {
        SSL_CTX_set_psk_server_callback(context, serverPsk);
    } else {
        SSL_CTX_set_psk_client_callback(context, clientPsk);
    }
    return context;
}

// Turns off the delay that holds back small segments; the one-byte answers of transfer() and
// exchanges() would otherwise risk waiting for an acknowledgement.
void setNoDelay(int socket) {
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads exactly `size` bytes, or ends the program.
void readExactly(SSL* ssl, char* into, qsizetype size) {
    // SSL_read hands over at most one record at a time, so a 64 KiB chunk takes at least four
    // rounds; `done` moves the target forward and shrinks what is still asked for.
    for (qsizetype done = 0; done < size;) {
        const int read = SSL_read(ssl, into + done, static_cast<int>(size - done));
        if (read <= 0) {
            fail("raw TLS read failed");
        }
        done += read;
    }
}

// On a blocking socket without partial writes SSL_write returns once everything is written, so any
// other result counts as failure and no loop is needed. `size` must be above zero and fit an int.
void writeAll(SSL* ssl, const char* from, qsizetype size) {
    if (SSL_write(ssl, from, static_cast<int>(size)) != size) {
        fail("raw TLS write failed");
    }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Owns both contexts, connections and sockets. The contexts are made as the members initialise;
// the rest start as null or -1, which the destructor skips.
struct RawTlsPair::Ends {
    SSL_CTX* clientContext = makeContext(false);
    SSL_CTX* serverContext = makeContext(true);
    SSL* client = nullptr;
    SSL* server = nullptr;
    int clientSocket = -1;
    int serverSocket = -1;

    ~Ends() {
        for (SSL* ssl : {client, server}) {
            if (ssl) {
                SSL_free(ssl);
            }
        }
        SSL_CTX_free(clientContext);
        SSL_CTX_free(serverContext);
        // SSL_set_fd leaves the descriptor with its caller, so SSL_free does not close it and the
        // sockets are closed here, after the connections that used them.
        for (const int socket : {clientSocket, serverSocket}) {
            if (socket >= 0) {
                ::close(socket);
            }
        }
    }
};

// The port stays 0 in the bind, so the system picks a free one, and getsockname writes it back
// into `address` for the connect. Connecting before accepting works on one thread because the
// kernel completes the connection in the listener's backlog.
RawTlsPair::RawTlsPair() : ends_(new Ends) {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 1) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail("cannot listen on loopback");
    }
    ends_->clientSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(ends_->clientSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        fail("cannot connect on loopback");
    }
    ends_->serverSocket = ::accept(listening, nullptr, nullptr);
    ::close(listening);
    setNoDelay(ends_->clientSocket);
    setNoDelay(ends_->serverSocket);

    ends_->client = SSL_new(ends_->clientContext);
    ends_->server = SSL_new(ends_->serverContext);
    SSL_set_fd(ends_->client, ends_->clientSocket);
    SSL_set_fd(ends_->server, ends_->serverSocket);
    bool accepted = false;
    // Each side of the handshake blocks until the other answers, so accepting needs its own thread
    // while this one connects. `accepted` is read only after the join.
    std::thread serving([&] { accepted = SSL_accept(ends_->server) == 1; });
    const bool connected = SSL_connect(ends_->client) == 1;
    serving.join();
    if (!connected || !accepted) {
        ERR_print_errors_fp(stderr);
        fail("raw TLS handshake failed");
    }
}

RawTlsPair::~RawTlsPair() {
    delete ends_;
}

// Both loops count in whole chunks with the same condition, so the ends agree on the amount: a
// total of 100 with a chunk of 30 moves 4 chunks, 120 bytes. `chunk` must be above zero, or the
// loops would not advance.
double RawTlsPair::stream(std::int64_t total, qsizetype chunk, StreamThreads* threads) {
    const std::vector<char> outgoing(static_cast<std::size_t>(chunk), 'x');
    std::vector<char> incoming(static_cast<std::size_t>(chunk));
    StreamThreads activity;
    const auto start = std::chrono::steady_clock::now();
    std::thread reading([&] {
        // Taken inside the thread, because the activity is that of the calling thread; the
        // difference leaves out whatever came before the loop.
        const ThreadActivity before = threadActivity(callingThread());
        for (std::int64_t read = 0; read < total; read += chunk) {
            readExactly(ends_->server, incoming.data(), chunk);
        }
        activity.reader = threadActivity(callingThread()).since(before);
    });
    std::thread writing([&] {
        const ThreadActivity before = threadActivity(callingThread());
        for (std::int64_t written = 0; written < total; written += chunk) {
            writeAll(ends_->client, outgoing.data(), chunk);
        }
        activity.writer = threadActivity(callingThread()).since(before);
    });
    // After both joins `activity` is complete and can be read here without a lock.
    writing.join();
    reading.join();
    const double seconds = secondsSince(start);
    if (threads) {
        *threads = activity;
    }
    return seconds;
}

// Runs the same chunk loops as stream(), with the callbacks inside the timed part. `fill` runs on
// the client's thread and `take` and `finish` on the server's, at the same time, so state they
// share needs its own protection.
RawTlsPair::Transfer RawTlsPair::transfer(std::int64_t total, qsizetype chunk, const FileEnds& work) {
    std::vector<char> outgoing(static_cast<std::size_t>(chunk));
    Transfer result;
    const auto start = std::chrono::steady_clock::now();
    std::thread reading([&] {
        const double cpuBefore = callingThreadCpuSeconds();
        for (std::int64_t read = 0; read < total; read += chunk) {
            // A new buffer for each piece, since `take` receives ownership and may keep it past
            // this round. It is left uninitialised because readExactly fills all of it.
            auto incoming = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(chunk));
            readExactly(ends_->server, incoming.get(), chunk);
            work.take(std::move(incoming), chunk);
        }
        // Must come before the answer: the client's wait, and with it the measured time, then
        // includes the finishing work.
        work.finish();
        writeAll(ends_->server, "a", 1);
        result.serverCpuSeconds = callingThreadCpuSeconds() - cpuBefore;
    });
    std::thread writing([&] {
        for (std::int64_t written = 0; written < total; written += chunk) {
            work.fill(outgoing.data(), chunk);
            writeAll(ends_->client, outgoing.data(), chunk);
        }
        char answer = 0;
        readExactly(ends_->client, &answer, 1);
    });
    writing.join();
    reading.join();
    result.seconds = secondsSince(start);
    return result;
}

// The ends alternate strictly, so one request is under way at a time and the total divided by
// `count` is the mean round trip, including `serve`.
double RawTlsPair::exchanges(int count, qsizetype requestSize,
                             const std::function<void(int index, const char* request)>& serve) {
    const std::vector<char> request(static_cast<std::size_t>(requestSize), 'r');
    std::vector<char> received(static_cast<std::size_t>(requestSize));
    const auto start = std::chrono::steady_clock::now();
    std::thread answering([&] {
        for (int i = 0; i < count; ++i) {
            readExactly(ends_->server, received.data(), requestSize);
            if (serve) {
                // The buffer is reused for the next request, so `serve` must not keep the pointer
                // after it returns.
                serve(i, received.data());
            }
            writeAll(ends_->server, "a", 1);
        }
    });
    std::thread asking([&] {
        char answer = 0;
        for (int i = 0; i < count; ++i) {
            writeAll(ends_->client, request.data(), requestSize);
            readExactly(ends_->client, &answer, 1);
        }
    });
    asking.join();
    answering.join();
    return secondsSince(start);
}

// Seals and opens each record in turn on the calling thread and counts that thread's CPU time, so
// waiting for a core does not enter the figure. Whole records are processed: a total of 40000
// bytes makes 3 records, 49152 bytes.
double aesGcmSealAndOpenSeconds(std::int64_t total) {
    const unsigned char key[16] = {1, 2, 3};
    unsigned char nonce[12] = {};
    std::vector<unsigned char> plain(kRecordSize, 'x');
    std::vector<unsigned char> sealed(kRecordSize);
    std::vector<unsigned char> opened(kRecordSize);
    unsigned char tag[16];
    EVP_CIPHER_CTX* sealing = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* opening = EVP_CIPHER_CTX_new();
    // The key is set up once, outside the timed loop; the calls inside pass only a new nonce and
    // keep the cipher and key.
    EVP_EncryptInit_ex(sealing, EVP_aes_128_gcm(), nullptr, key, nullptr);
    EVP_DecryptInit_ex(opening, EVP_aes_128_gcm(), nullptr, key, nullptr);

    const double start = callingThreadCpuSeconds();
    for (std::int64_t done = 0, record = 0; done < total; done += kRecordSize, ++record) {
        // The 8-byte record number fills bytes 4 to 11 of the 12-byte nonce. It differs for each
        // record, as GCM requires under one key.
        std::memcpy(nonce + 4, &record, sizeof record);
        int length = 0;
        bool ok = EVP_EncryptInit_ex(sealing, nullptr, nullptr, nullptr, nonce) &&
                  EVP_EncryptUpdate(sealing, sealed.data(), &length, plain.data(), kRecordSize) &&
                  EVP_EncryptFinal_ex(sealing, sealed.data() + length, &length) &&
                  EVP_CIPHER_CTX_ctrl(sealing, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag);
        // The tag just taken has to be set before the final call, which checks it and fails when
        // the opened data does not match.
        ok = ok && EVP_DecryptInit_ex(opening, nullptr, nullptr, nullptr, nonce) &&
             EVP_DecryptUpdate(opening, opened.data(), &length, sealed.data(), kRecordSize) &&
             EVP_CIPHER_CTX_ctrl(opening, EVP_CTRL_GCM_SET_TAG, sizeof tag, tag) &&
             EVP_DecryptFinal_ex(opening, opened.data() + length, &length) > 0;
        if (!ok) {
            fail("AES-GCM failed");
        }
    }
    const double elapsed = callingThreadCpuSeconds() - start;
    EVP_CIPHER_CTX_free(sealing);
    EVP_CIPHER_CTX_free(opening);
    return elapsed;
}

} // namespace tavrin::bench
