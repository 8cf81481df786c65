// Connection strings: the provider the engine takes, and the data source it names.

#include <gtest/gtest.h>

#include "core/connection_string.h"
#include "error.h"

using namespace store;

TEST(ConnectionString, ProviderAndDataSource) {
  EXPECT_EQ(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a//zb.mdb;Persist Security Info=False"),
            "/a//zb.mdb");
  EXPECT_EQ(dataSourceOf("provider = microsoft.jet.oledb.4.0 ; data source=\"/a;b/zb.mdb\""), "/a;b/zb.mdb");
  EXPECT_THROW(dataSourceOf("Provider=SQLOLEDB;Data Source=/a"), Error);
  EXPECT_THROW(dataSourceOf("Data Source=/a"), Error);
  EXPECT_THROW(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0"), Error);
  EXPECT_THROW(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;junk"), Error);
}
