#include "Ostrande/CurlTransfer_p.h"

#include <KestrovaNet/Transfer.h>

#include <cerrno>
#include <cstring>

namespace Ostrande::CurlTransfer {

Result<Response> perform(const Request &request, std::stop_token stop)
{
    KestrovaNet::Transfer::Request transfer;
    transfer.method = request.body ? "GET" : "HEAD";
    transfer.url = request.url;
    transfer.httpsOnly = true;
    transfer.followRedirects = true;
    transfer.maxRedirects = 10;
    transfer.timeout = request.timeout;
    transfer.connectTimeout = request.idleTimeout;
    transfer.idleTimeout = request.idleTimeout;

    int writeErrno = 0;
    const auto sink = [&](std::string_view chunk) {
        if (std::fwrite(chunk.data(), 1, chunk.size(), request.body) == chunk.size())
            return true;
        writeErrno = errno ? errno : EIO;
        return false;
    };
    const auto answer = request.body ? KestrovaNet::Transfer::perform(transfer, sink, stop)
                                     : KestrovaNet::Transfer::perform(transfer, {}, stop);
    if (!answer) {
        using Code = KestrovaNet::Transfer::Error::Code;
        switch (answer.error().code) {
        case Code::cancelled:
            return Error::cancelled();
        case Code::sinkFailed:
            return Error::writeFailed("the download of " + request.table + ".csv.gz", writeErrno);
        default:
            break;
        }
        const std::string &detail = answer.error().detail;
        return Error::transferFailed(request.table, detail.empty() ? "the request was refused" : detail);
    }
    Response response;
    response.status = answer->statusCode;
    response.lastModified = answer->header("Last-Modified");
    return response;
}

} // namespace Ostrande::CurlTransfer
