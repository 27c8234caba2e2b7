#include "net/http_client.h"

#include "net/url.h"

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <cstring>

namespace net {
namespace {

constexpr int kMaxRedirects = 5;
constexpr uint64_t kToTheEnd = ~uint64_t(0);
constexpr size_t kMaxCaFileBytes = 1 << 20;

std::wstring wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// A head as WinHTTP hands it out (UTF-16), as the bytes the server sent; false when it is
// larger than any head we read.
bool narrowHead(const std::wstring& head, std::string& out) {
    if (head.size() > kMaxHeadBytes) {
        return false;
    }
    out.assign(head.size(), '\0');
    for (size_t i = 0; i < head.size(); ++i) {
        out[i] = head[i] < 0x100 ? char(head[i]) : '?';
    }
    return true;
}

// The certificates of a PEM file in a store of their own; null when it has none.
HCERTSTORE loadRoots(const std::string& file) {
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    std::string text;
    const DWORD size = GetFileSize(handle, nullptr);
    if (size != INVALID_FILE_SIZE && size <= kMaxCaFileBytes) {
        text.resize(size);
        DWORD read = 0;
        if (!ReadFile(handle, &text[0], size, &read, nullptr)) {
            read = 0;
        }
        text.resize(read);
    }
    CloseHandle(handle);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (store == nullptr) {
        return nullptr;
    }
    static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static const char kEnd[] = "-----END CERTIFICATE-----";
    int added = 0;
    for (size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at)) {
        const size_t end = text.find(kEnd, at);
        if (end == std::string::npos) {
            break;
        }
        const std::string block = text.substr(at, end + sizeof kEnd - 1 - at);
        at = end;
        DWORD length = 0;
        if (!CryptStringToBinaryA(block.c_str(), DWORD(block.size()), CRYPT_STRING_BASE64HEADER,
                                  nullptr, &length, nullptr, nullptr) ||
            length == 0) {
            continue;
        }
        std::vector<BYTE> der(length);
        if (CryptStringToBinaryA(block.c_str(), DWORD(block.size()), CRYPT_STRING_BASE64HEADER,
                                 der.data(), &length, nullptr, nullptr) &&
            CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), length,
                                             CERT_STORE_ADD_ALWAYS, nullptr)) {
            ++added;
        }
    }
    if (added == 0) {
        CertCloseStore(store, 0);
        return nullptr;
    }
    return store;
}

} // namespace

HttpClient::HttpClient(const HttpSettings& settings, standin::ReadStopHandle stop)
    : settings_(settings), stop_(std::move(stop)) {
    InitializeCriticalSection(&lock_);
    if (settings_.connectMs == 0 || settings_.connectMs > HttpSettings::kMaxConnectMs) {
        settings_.connectMs = HttpSettings::kMaxConnectMs;
    }
    if (settings_.firstBytesMs == 0 || settings_.firstBytesMs > HttpSettings::kMaxFirstBytesMs) {
        settings_.firstBytesMs = HttpSettings::kMaxFirstBytesMs;
    }
    if (!settings_.caFile.empty()) {
        extraRoots_ = loadRoots(settings_.caFile);
    }
}

HttpClient::~HttpClient() {
    closeHandles();
    if (extraRoots_ != nullptr) {
        CertCloseStore(extraRoots_, 0);
    }
    DeleteCriticalSection(&lock_);
}

bool HttpClient::stopped() const {
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&aborted_), 0, 0) != 0 ||
           (stop_ && stop_->raised());
}

void HttpClient::closeHandles() {
    EnterCriticalSection(&lock_);
    HINTERNET request = request_, connection = connection_, session = session_;
    request_ = connection_ = session_ = nullptr;
    connectedHost_.clear();
    LeaveCriticalSection(&lock_);
    // Closing a handle ends a call that waits on it in another thread.
    for (HINTERNET handle : {request, connection, session}) {
        if (handle != nullptr) {
            WinHttpCloseHandle(handle);
        }
    }
}

void HttpClient::abort() {
    InterlockedExchange(&aborted_, 1);
    closeHandles();
}

void HttpClient::close() {
    EnterCriticalSection(&lock_);
    HINTERNET request = request_;
    request_ = nullptr;
    LeaveCriticalSection(&lock_);
    if (request != nullptr) {
        WinHttpCloseHandle(request);
    }
    lengthKnown_ = false;
    left_ = 0;
}

void HttpClient::interrupt() {
    EnterCriticalSection(&lock_);
    HINTERNET request = request_;
    request_ = nullptr;
    LeaveCriticalSection(&lock_);
    if (request != nullptr) {
        WinHttpCloseHandle(request);
    }
}

GetResult HttpClient::get(const std::string& url, uint64_t offset, BodyPlan& plan) {
    return get(url, offset, kToTheEnd, plan);
}

GetResult HttpClient::get(const std::string& url, uint64_t offset, uint64_t last, BodyPlan& plan) {
    close();
    std::string current = url;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        ReplyHead head;
        const GetResult sent = sendOne(current, offset, last, head);
        if (sent != GetResult::Body) {
            close();
            return stopped() ? GetResult::Stopped : sent;
        }
        plan = planBody(offset, head);
        if (plan.kind == ReplyKind::Body) {
            url_ = current;
            lengthKnown_ = plan.lengthKnown;
            left_ = plan.length;
            return GetResult::Body;
        }
        close();
        if (plan.kind == ReplyKind::PastEnd) {
            return GetResult::PastEnd;
        }
        Url from, to;
        if (plan.kind != ReplyKind::Redirect || !parseUrl(current, from) ||
            !resolveReference(from, percentEncode(head.location), to)) {
            return GetResult::Refused;
        }
        current = urlText(to);
    }
    return GetResult::Refused; // redirected too often
}

GetResult HttpClient::sendOne(const std::string& url, uint64_t offset, uint64_t last,
                              ReplyHead& head) {
    Url parsed;
    if (!parseUrl(url, parsed)) {
        return GetResult::Refused;
    }
    const std::wstring host = wide(parsed.host);
    EnterCriticalSection(&lock_);
    bool ready = !stopped();
    if (ready && session_ == nullptr) {
        // No proxy: the system's would send loopback traffic elsewhere.
        session_ = WinHttpOpen(L"qarnvod-standins/1.0", WINHTTP_ACCESS_TYPE_NO_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        ready = session_ != nullptr;
    }
    if (ready &&
        (connection_ == nullptr || host != connectedHost_ || parsed.port != connectedPort_)) {
        if (connection_ != nullptr) {
            WinHttpCloseHandle(connection_);
        }
        connection_ = WinHttpConnect(session_, host.c_str(), parsed.port, 0);
        connectedHost_ = host;
        connectedPort_ = parsed.port;
        ready = connection_ != nullptr;
    }
    if (ready) {
        const std::wstring target = wide(parsed.target);
        request_ = WinHttpOpenRequest(connection_, L"GET", target.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                      parsed.secure ? WINHTTP_FLAG_SECURE : 0);
        ready = request_ != nullptr;
    }
    HINTERNET request = request_;
    LeaveCriticalSection(&lock_);
    if (!ready) {
        return stopped() ? GetResult::Stopped : GetResult::Failed;
    }
    const int connectMs = int(settings_.connectMs);
    const int replyMs = int(settings_.firstBytesMs);
    WinHttpSetTimeouts(request, connectMs, connectMs, connectMs, replyMs);
    // Redirects are followed here, where they are counted and checked.
    DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
    if (parsed.secure && extraRoots_ != nullptr) {
        // The roots of the settings are not the system's: WinHTTP would refuse a chain that
        // ends in one, so certificateTrusted does the whole check itself.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    const std::wstring headers = L"Range: bytes=" + std::to_wstring(offset) + L"-" +
                                 (last == kToTheEnd ? std::wstring() : std::to_wstring(last)) +
                                 L"\r\nAccept-Encoding: identity\r\n";
    if (!WinHttpSendRequest(request, headers.c_str(), DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0)) {
        return GetResult::Failed;
    }
    if (parsed.secure && extraRoots_ != nullptr && !certificateTrusted(request, host)) {
        return GetResult::Failed;
    }
    if (!WinHttpReceiveResponse(request, nullptr)) {
        return GetResult::Failed;
    }
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (bytes == 0 || bytes > 2 * (kMaxHeadBytes + 1)) {
        return GetResult::Refused;
    }
    std::wstring raw(bytes / 2 + 1, L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                             &raw[0], &bytes, WINHTTP_NO_HEADER_INDEX)) {
        return GetResult::Refused;
    }
    raw.resize(bytes / 2);
    std::string text;
    return narrowHead(raw, text) && parseReplyHead(text, head) ? GetResult::Body
                                                               : GetResult::Refused;
}

// The server's chain must end in a root of the system or of the settings, be valid now at
// every link, and name the host.
bool HttpClient::certificateTrusted(HINTERNET request, const std::wstring& host) {
    PCCERT_CONTEXT certificate = nullptr;
    DWORD size = sizeof certificate;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
        certificate == nullptr) {
        return false;
    }
    HCERTSTORE stores = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    bool trusted = false;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    if (stores != nullptr) {
        CertAddStoreToCollection(stores, extraRoots_, 0, 0);
        if (certificate->hCertStore != nullptr) {
            CertAddStoreToCollection(stores, certificate->hCertStore, 0, 0);
        }
    }
    if (stores != nullptr &&
        CertGetCertificateChain(nullptr, certificate, nullptr, stores, &chainPara, 0, nullptr,
                                &chain) &&
        chain->cChain > 0 && chain->rgpChain[0]->cElement > 0) {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        const DWORD errors = chain->TrustStatus.dwErrorStatus &
                             ~(CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                               CERT_TRUST_IS_OFFLINE_REVOCATION);
        const PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        const bool untrustedRoot =
            (chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0;
        PCCERT_CONTEXT ours = CertFindCertificateInStore(extraRoots_, X509_ASN_ENCODING, 0,
                                                         CERT_FIND_EXISTING, root, nullptr);
        bool timely = true;
        for (DWORD i = 0; i < simple->cElement; ++i) {
            timely = timely && CertVerifyTimeValidity(
                                   nullptr, simple->rgpElement[i]->pCertContext->pCertInfo) == 0;
        }
        if (errors == 0 && timely && (!untrustedRoot || ours != nullptr)) {
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
            ssl.cbSize = sizeof ssl;
            ssl.dwAuthType = AUTHTYPE_SERVER;
            ssl.fdwChecks = untrustedRoot ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0;
            ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
            CERT_CHAIN_POLICY_PARA policy{};
            policy.cbSize = sizeof policy;
            policy.pvExtraPolicyPara = &ssl;
            CERT_CHAIN_POLICY_STATUS status{};
            status.cbSize = sizeof status;
            trusted =
                CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
                status.dwError == 0;
        }
        if (ours != nullptr) {
            CertFreeCertificateContext(ours);
        }
    }
    if (chain != nullptr) {
        CertFreeCertificateChain(chain);
    }
    if (stores != nullptr) {
        CertCloseStore(stores, 0);
    }
    CertFreeCertificateContext(certificate);
    return trusted;
}

int HttpClient::read(uint8_t* out, int size) {
    if (size <= 0) {
        return 0;
    }
    if (lengthKnown_ && left_ == 0) {
        return 0;
    }
    HINTERNET request = request_;
    if (request == nullptr || stopped()) {
        return -1;
    }
    // Waits for what is there, so that a slow server is read as it sends.
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request, &available)) {
        return -1;
    }
    if (available == 0) {
        // WinHTTP calls a body cut short a clean end: the announced length says otherwise.
        return lengthKnown_ && left_ > 0 ? -1 : 0;
    }
    DWORD want = available < DWORD(size) ? available : DWORD(size);
    if (lengthKnown_ && left_ < want) {
        want = DWORD(left_);
    }
    DWORD got = 0;
    if (!WinHttpReadData(request, out, want, &got) || stopped()) {
        return -1;
    }
    if (got == 0) {
        return lengthKnown_ && left_ > 0 ? -1 : 0;
    }
    if (lengthKnown_) {
        left_ -= got;
    }
    return int(got);
}

GetResult HttpClient::fetchAll(const std::string& url, size_t maxBytes,
                               std::vector<uint8_t>& body) {
    body.clear();
    BodyPlan plan;
    const GetResult result = get(url, 0, plan);
    if (result != GetResult::Body) {
        return result == GetResult::PastEnd ? GetResult::Body : result;
    }
    if (plan.lengthKnown && plan.length > maxBytes) {
        close();
        return GetResult::Refused;
    }
    uint8_t chunk[16 * 1024];
    for (;;) {
        const int n = read(chunk, int(sizeof chunk));
        if (n == 0) {
            break;
        }
        if (n < 0 || body.size() + size_t(n) > maxBytes) {
            close();
            return stopped() ? GetResult::Stopped : n < 0 ? GetResult::Failed : GetResult::Refused;
        }
        body.insert(body.end(), chunk, chunk + n);
    }
    close();
    return GetResult::Body;
}

GetResult HttpClient::fetchRange(const std::string& url, uint64_t offset, uint64_t length,
                                 size_t maxBytes, std::vector<uint8_t>& body) {
    body.clear();
    if (length == 0 || length > maxBytes) {
        return length == 0 ? GetResult::Body : GetResult::Refused;
    }
    BodyPlan plan;
    const GetResult result = get(url, offset, offset + length - 1, plan);
    if (result != GetResult::Body) {
        return result;
    }
    // A server that sends from the start: the bytes before the range are read over.
    uint64_t skip = plan.start < offset ? offset - plan.start : 0;
    uint8_t chunk[16 * 1024];
    while (body.size() < length) {
        const int n = read(chunk, int(sizeof chunk));
        if (n <= 0) {
            close();
            return stopped() ? GetResult::Stopped : GetResult::Failed;
        }
        size_t from = 0;
        if (skip > 0) {
            from = skip < uint64_t(n) ? size_t(skip) : size_t(n);
            skip -= from;
        }
        const size_t take = std::min(size_t(n) - from, size_t(length - body.size()));
        body.insert(body.end(), chunk + from, chunk + from + take);
    }
    close();
    return GetResult::Body;
}

} // namespace net
