/*
 * Checks how a Result carries either a value or an error text, how a failure passes between Result
 * types and Status, and how a move-only value is taken out of one.
 */
#include "common/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pravelin {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return fail("número ímpar: " + std::to_string(n));
  return n / 2;
}

// A failure passes through a caller unchanged.
Result<std::string> describe_half(int n) {
  auto h = half(n);
  // h holds an int result, so it cannot be returned as it is; its failure() converts to the string
  // result and keeps the text.
  if (!h) return h.failure();
  return std::to_string(*h);
}

TEST(Result, CarriesAValueOrTheErrorText) {
  const auto good = half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_TRUE(static_cast<bool>(good));
  EXPECT_EQ(good.value(), 4);

  const auto bad = describe_half(7);
  ASSERT_FALSE(bad.ok());
  EXPECT_FALSE(static_cast<bool>(bad));
  EXPECT_EQ(bad.error(), "número ímpar: 7");
  EXPECT_EQ(*describe_half(10), "5");
}

TEST(Result, HoldsMoveOnlyValuesAndGivesThemUp) {
  Result<std::unique_ptr<std::string>> r = std::make_unique<std::string>("quadro");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get()->size(), 6u);
  // Moving the Result first makes the dereference an rvalue, which the unique_ptr needs because it
  // cannot be copied.
  std::unique_ptr<std::string> taken = *std::move(r);
  EXPECT_EQ(*taken, "quadro");
}

TEST(Status, IsOkUnlessGivenAFailure) {
  const Status good = ok();
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.error(), "");

  const Status bad = fail("falha ao finalizar");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.error(), "falha ao finalizar");
  const Result<int> passed_on = bad.failure();
  EXPECT_EQ(passed_on.error(), "falha ao finalizar");
}

}  // namespace
}  // namespace pravelin
