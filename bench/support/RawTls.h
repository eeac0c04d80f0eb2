#pragma once

// Baselines below the network layer for the benchmarks: OpenSSL's own TLS 1.2 PSK over blocking loopback
// sockets (one thread per end, as two devices would run it) and OpenSSL's AES-128-GCM on one core.

#include "CpuTime.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <memory>

namespace tavrin::bench {

// A connected TLS 1.2 PSK pair (PSK-AES128-GCM-SHA256) over loopback with blocking sockets, each end
// served by a thread of its own.
class RawTlsPair {
public:
    RawTlsPair();
    ~RawTlsPair();
    RawTlsPair(const RawTlsPair&) = delete;
    RawTlsPair& operator=(const RawTlsPair&) = delete;

    // What each end's thread did during a stream().
    struct StreamThreads {
        ThreadActivity writer;
        ThreadActivity reader;
    };
    // The client writes `total` bytes in writes of `chunk` while the server reads them; returns the
    // seconds from the first write to the last byte read.
    double stream(std::int64_t total, qsizetype chunk, StreamThreads* threads = nullptr);

    // What a file transfer does at its ends: the client fills each write (from its source file), the server
    // takes each piece read, in a buffer of its own (into its file), and after the last one finishes
    // (syncs and places the file).
    struct FileEnds {
        std::function<void(char* into, qsizetype size)> fill;
        std::function<void(std::unique_ptr<char[]> piece, qsizetype size)> take;
        std::function<void()> finish;
    };
    struct Transfer {
        double seconds = 0;          // from the first write to the answer
        double serverCpuSeconds = 0; // of the server's thread: reading, taking, finishing
    };
    // stream() with that work at the ends, and the server's answer of one byte after `finish`, which the
    // client waits for, as a sender waits for its receipt.
    Transfer transfer(std::int64_t total, qsizetype chunk, const FileEnds& ends);

    // `count` exchanges: the client writes `requestSize` bytes, the server reads them, runs `serve` on
    // them (on its thread) and answers one byte, which the client reads before the next. Returns the
    // seconds they took.
    double exchanges(int count, qsizetype requestSize,
                     const std::function<void(int index, const char* request)>& serve = {});

private:
    struct Ends;
    Ends* ends_;
};

// Seconds one core takes to seal and then open `total` bytes with AES-128-GCM in TLS-sized records
// (16 KiB, a fresh nonce each): the cryptographic floor of moving them over TLS, both ends' share.
double aesGcmSealAndOpenSeconds(std::int64_t total);

} // namespace tavrin::bench
