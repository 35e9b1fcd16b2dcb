#include "UnreadableFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t readOverrides = (1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH);

// The capability sets of the calling thread only.
struct ThreadCapabilities {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};

    ThreadCapabilities() { EXPECT_EQ(syscall(SYS_capget, &header, data), 0); }
    void setEffective(std::uint32_t effective)
    {
        data[0].effective = effective;
        EXPECT_EQ(syscall(SYS_capset, &header, data), 0);
    }
};

} // namespace

UnreadableFile::UnreadableFile(QString path)
    : fPath(std::move(path))
{
    EXPECT_TRUE(QFile::setPermissions(fPath, QFileDevice::Permissions()));
    ThreadCapabilities capabilities;
    fEffective = capabilities.data[0].effective;
    capabilities.setEffective(fEffective & ~readOverrides);
}

UnreadableFile::~UnreadableFile()
{
    ThreadCapabilities().setEffective(fEffective);
    QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
