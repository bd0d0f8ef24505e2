// SPDX-License-Identifier: GPL-3.0-or-later
// The carrier board operations served to network drivers: the token check at a driver open, the
// sessions and their end, which process owns which board, the calls that carry the operations
// and the notices; the operations themselves run in BoardOperations.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "LocalCarrier.h"
#include "RynRemote.grpc.pb.h"
#include "Session.h"

namespace rynserver {

using Log = std::function<void(const std::string& line)>;

class CarrierService final : public ryn::remote::CarrierBoards::Service {
public:
    CarrierService(std::string tokenFile, Log log);
    ~CarrierService() override;

    grpc::Status Open(grpc::ServerContext* context, const ryn::remote::OpenRequest* request,
                      ryn::remote::OpenReply* reply) override;
    grpc::Status Unary(grpc::ServerContext* context, const ryn::remote::Call* call,
                       ryn::remote::Reply* reply) override;
    grpc::Status Exchange(
        grpc::ServerContext* context,
        grpc::ServerReaderWriter<ryn::remote::Reply, ryn::remote::Call>* stream) override;
    grpc::Status Read(grpc::ServerContext* context, const ryn::remote::Call* call,
                      grpc::ServerWriter<ryn::remote::Reply>* writer) override;
    grpc::Status Write(grpc::ServerContext* context, grpc::ServerReader<ryn::remote::Call>* reader,
                       ryn::remote::Reply* reply) override;
    grpc::Status Watch(grpc::ServerContext* context, const ryn::remote::WatchRequest* request,
                       grpc::ServerWriter<ryn::remote::Notice>* writer) override;

    // Ends every session, cancelling what their boards have in flight; later opens are refused.
    void EndAll(const std::string& reason);

private:
    std::shared_ptr<Session> Find(const std::string& id);
    void End(const std::shared_ptr<Session>& session, const std::string& reason);
    void OpenBoard(const std::shared_ptr<Session>& session, uint32_t index,
                   ryn::remote::Reply& reply);
    LocalCarrier& CarrierOf(ryn::remote::Carrier carrier);

    const std::string m_strTokenFile;
    const Log m_fnLog;
    LocalCarrier m_pci{CarrierKind::kPci};
    LocalCarrier m_usb{CarrierKind::kUsb};

    std::mutex m_csSessions;
    bool m_bStopping = false;
    std::map<std::string, std::shared_ptr<Session>> m_sessions;
    std::map<std::pair<CarrierKind, uint32_t>, std::shared_ptr<Session>> m_owners;
};

}  // namespace rynserver
