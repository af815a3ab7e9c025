// The service layer against the system's service manager.
#include "win32/services.h"

#include <gtest/gtest.h>

namespace qm::win32 {
namespace {

TEST(ServicesTest, CreateQueryStopAndDelete) {
  const std::string name = "QuillmereServicesTest";
  // Removes a service left over from an earlier run that failed; the result is not checked.
  DeleteNamedService(name);
  ServiceDefinition service;
  service.name = name;
  service.displayName = "Quillmere services test";
  // The service is never started, so its program only has to be a valid path.
  service.binaryPath = "\"C:\\windows\\system32\\cmd.exe\" /c exit";
  // A list of names ended by a double NUL: "RpcSs", then two NUL bytes, seven bytes in all.
  service.dependencies = std::string("RpcSs\0\0", 7);
  ASSERT_EQ(CreateNamedService(service), 0u);
  EXPECT_EQ(CreateNamedService(service), static_cast<DWORD>(ERROR_SERVICE_EXISTS));
  EXPECT_EQ(NamedServiceState(name), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(StopNamedService(name), 0u) << "a service that is not running counts as stopped";
  EXPECT_EQ(DeleteNamedService(name), 0u);
  // A service that no longer exists reports the state 0.
  EXPECT_EQ(NamedServiceState(name), 0u);
  EXPECT_EQ(DeleteNamedService(name), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

}  // namespace
}  // namespace qm::win32
