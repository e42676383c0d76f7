// The lists the service answers with (groups, containers, addresses, volumes, file shares): any
// body decodes without a crash into records whose every member reads as its kind, and the
// records print into a listing table; a body that is not JSON ends the command for every decoder.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "containers-plugin/commands/ip.h"
#include "containers-plugin/commands/volume.h"
#include "containers-plugin/commands/volume_fs.h"
#include "containers-plugin/service/service_records.h"
#include "containers-plugin/commands/group/time_text.h"
#include "fuzz_input.h"
#include "silent_ui.h"
#include "sdk/common/ending.h"
#include "sdk/terminal/printable_table.h"

using nlohmann::ordered_json;
using zt::fuzz::Expect;

namespace {

// Whether reading the body ended the command as unreadable.
template <class Read>
bool EndsTheCommand(Read read) {
  try {
    read();
    return false;
  } catch (const zt::QuietEnd&) {
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(zt::fuzz::AsText(data, size));
  zt::platform::StringWriter out;
  zt::fuzz::UseSilentUI();

  // What groups and group-instances read, member by member.
  zt::PrintableTable groups(out, {"Id", "Name", "Created", "Port", "Routes", "Group", "IP", "Iops"});
  std::size_t count = 0;
  const bool unreadable = EndsTheCommand([&] {
    zt::VisitRecords(
        body,
        [&](ordered_json& record) {
          ++count;
          const ordered_json& group = zt::RecordMember(record, "Group");
          Expect(group.is_object(), "a missing record member is not an empty record");
          std::string routes;
          for (const std::string& route : zt::TextListMember(record, "Routes")) routes += route + ",";
          groups.Add({zt::TextMember(record, "Id"), zt::TextMember(record, "Name"),
                      zt::ServiceTimeCell(zt::TextMember(record, "Creation_time")),
                      std::to_string(zt::IntegerMember(record, "Port")), routes, zt::TextMember(group, "Name"),
                      zt::TextMember(zt::RecordMember(record, "NetworkSettings"), "IpAddress"),
                      std::to_string(zt::NumberMember(record, "iops")),
                      zt::EpochSecondsCell(zt::IntegerMember(record, "Created"))});
        },
        zt::StdUI());
  });
  if (unreadable) {
    // Every decoder must refuse the same body.
    Expect(EndsTheCommand([&] { (void)zt::DecodeIPList(body, zt::StdUI()); }) &&
               EndsTheCommand([&] { (void)zt::DecodeVolumes(body, zt::StdUI()); }) &&
               EndsTheCommand([&] { (void)zt::DecodeShares(body, zt::StdUI()); }),
           "a decoder accepted a body the listing refused");
    return 0;
  }
  groups.Print();

  // The decoders of the commands give one record per element of the same list.
  const zt::IPListStruct addresses = zt::DecodeIPList(body, zt::StdUI());
  const zt::VolumeRecords volumes = zt::DecodeVolumes(body, zt::StdUI());
  const zt::FileShareRecords shares = zt::DecodeShares(body, zt::StdUI());
  Expect(addresses.size() == count && volumes.size() == count && shares.size() == count,
         "a decoder lost or invented records");
  zt::PrintableTable table(out, {"IP", "Container", "Volume", "Share"});
  for (std::size_t i = 0; i < count; ++i) {
    table.Add({addresses[i].ipAddress, addresses[i].bindings.containerId, volumes[i].volName, shares[i].fsName,
               shares[i].createdDate, std::to_string(shares[i].capacity)});
  }
  table.Print();
  return 0;
}
