/*
 * Checks the numbers of an RSA key before it is built, returning a reason text for the first rule
 * broken, or nothing when all hold. The public check bounds the modulus size and requires an odd
 * modulus and an odd exponent of at least 3 within a bit limit. The private check runs the public
 * one and bounds d. It then either verifies the five CRT numbers against n, e and d or, without
 * them, checks that encrypting 2 and decrypting gives 2 back. Arithmetic failures inside OpenSSL
 * throw CryptoError instead of refusing.
 */
#include "crypto/rsa_key_checks.h"

#include <memory>

#include "crypto/crypto_error.h"
#include "crypto/evp_handles.h"

namespace corvexa::crypto {
namespace {

using BnContext = std::unique_ptr<BN_CTX, OpenSslDeleter<BN_CTX_free>>;

BigNumber new_number() {
    BigNumber number{BN_new()};
    if (!number) {
        throw_openssl_error("BN_new");
    }
    return number;
}

// BN_CTX_secure_new draws the context's temporaries from OpenSSL's secure heap when one is set up;
// they hold values derived from private numbers.
BnContext new_context() {
    BnContext context{BN_CTX_secure_new()};
    if (!context) {
        throw_openssl_error("BN_CTX_new");
    }
    return context;
}

// OpenSSL's BN calls return 1 on success; anything else is treated as a library failure.
void check(int status, const char* operation) {
    if (status != 1) {
        throw_openssl_error(operation);
    }
}

// a − 1, as a new number.
BigNumber minus_one(const BIGNUM* a) {
    BigNumber result{BN_dup(a)};
    if (!result) {
        throw_openssl_error("BN_dup");
    }
    check(BN_sub_word(result.get(), 1), "BN_sub_word");
    return result;
}

// Whether (a · b) mod m is 1.
bool product_is_one_modulo(const BIGNUM* a, const BIGNUM* b, const BIGNUM* m, BN_CTX* context) {
    const BigNumber product = new_number();
    check(BN_mod_mul(product.get(), a, b, m, context), "BN_mod_mul");
    return BN_is_one(product.get()) != 0;
}

// Whether a mod m equals r.
bool reduces_to(const BIGNUM* a, const BIGNUM* m, const BIGNUM* r, BN_CTX* context) {
    const BigNumber reduced = new_number();
    check(BN_nnmod(reduced.get(), a, m, context), "BN_nnmod");
    return BN_cmp(reduced.get(), r) == 0;
}

// A worked small case: p = 5, q = 11, n = 55, e = 3, d = 7 gives dp = 7 mod 4 = 3, dq = 7 mod 10 =
// 7, and qi = 1 since 11 · 1 mod 5 = 1. Every test below passes for it.
std::optional<std::string> crt_refusal(const RsaPrivateNumbers& numbers, BN_CTX* context) {
    const BIGNUM* n = numbers.public_numbers.n;
    const BIGNUM* e = numbers.public_numbers.e;
    const BigNumber product = new_number();
    check(BN_mul(product.get(), numbers.p, numbers.q, context), "BN_mul");
    if (BN_cmp(product.get(), n) != 0) {
        return "the factors p and q do not multiply to the modulus";
    }
    // The product is compared first, so p = 1 with q = n passes that test and is caught here.
    if (BN_cmp(numbers.p, BN_value_one()) <= 0 || BN_cmp(numbers.q, BN_value_one()) <= 0) {
        return "a factor is 1";
    }
    const BigNumber p_minus_one = minus_one(numbers.p);
    const BigNumber q_minus_one = minus_one(numbers.q);
    // In the example e · d = 21, and 21 mod 4 = 21 mod 10 = 1.
    if (!product_is_one_modulo(e, numbers.d, p_minus_one.get(), context) ||
        !product_is_one_modulo(e, numbers.d, q_minus_one.get(), context)) {
        return "the private exponent does not invert the public exponent";
    }
    if (!reduces_to(numbers.d, p_minus_one.get(), numbers.dp, context) ||
        !reduces_to(numbers.d, q_minus_one.get(), numbers.dq, context)) {
        return "the exponents dp and dq do not match the private exponent";
    }
    if (!product_is_one_modulo(numbers.qi, numbers.q, numbers.p, context)) {
        return "the coefficient qi does not invert q modulo p";
    }
    return std::nullopt;
}

// Without the factors: 2^(e·d) mod n must be 2.
std::optional<std::string> round_trip_refusal(const RsaPrivateNumbers& numbers, BN_CTX* context) {
    const BIGNUM* n = numbers.public_numbers.n;
    const BigNumber two = new_number();
    check(BN_set_word(two.get(), 2), "BN_set_word");
    const BigNumber sealed = new_number();
    // With the example numbers, 2^3 mod 55 = 8 and 8^7 mod 55 = 2, so the pair is accepted.
    check(BN_mod_exp(sealed.get(), two.get(), numbers.public_numbers.e, n, context), "BN_mod_exp");
    const BigNumber exponent{BN_dup(numbers.d)};
    if (!exponent) {
        throw_openssl_error("BN_dup");
    }
    // d is private, so a copy is marked for the constant-time exponentiation, leaving the caller's
    // number untouched.
    BN_set_flags(exponent.get(), BN_FLG_CONSTTIME);
    const BigNumber opened = new_number();
    check(
        BN_mod_exp_mont_consttime(opened.get(), sealed.get(), exponent.get(), n, context, nullptr),
        "BN_mod_exp_mont_consttime");
    if (BN_cmp(opened.get(), two.get()) != 0) {
        return "the private exponent does not belong to the public key";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> public_key_refusal(const RsaPublicNumbers& numbers) {
    if (numbers.n == nullptr || numbers.e == nullptr) {
        return "the modulus or the public exponent is missing";
    }
    // The size is counted in significant bits, so leading zero bytes in the encoding do not change
    // it.
    const int modulus_bits = BN_num_bits(numbers.n);
    if (modulus_bits < kMinRsaModulusBits || modulus_bits > kMaxRsaModulusBits) {
        return "the modulus has " + std::to_string(modulus_bits) + " bits (" +
               std::to_string(kMinRsaModulusBits) + " to " + std::to_string(kMaxRsaModulusBits) +
               " accepted)";
    }
    if (BN_is_odd(numbers.n) == 0) {
        return "the modulus is even";
    }
    // Refuses even exponents and any exponent of at most 1, so 3 is the smallest accepted.
    if (BN_is_odd(numbers.e) == 0 || BN_cmp(numbers.e, BN_value_one()) <= 0) {
        return "the public exponent is not an odd number of at least 3";
    }
    if (BN_num_bits(numbers.e) > kMaxRsaPublicExponentBits) {
        return "the public exponent has more than " + std::to_string(kMaxRsaPublicExponentBits) +
               " bits";
    }
    return std::nullopt;
}

std::optional<std::string> private_key_refusal(const RsaPrivateNumbers& numbers) {
    if (auto refusal = public_key_refusal(numbers.public_numbers)) {
        return refusal;
    }
    if (numbers.d == nullptr) {
        return "the private exponent is missing";
    }
    // Accepts only 2 ≤ d ≤ n − 1.
    if (BN_cmp(numbers.d, BN_value_one()) <= 0 ||
        BN_cmp(numbers.d, numbers.public_numbers.n) >= 0) {
        return "the private exponent is out of range";
    }
    // One context serves every step of whichever path follows.
    const BnContext context = new_context();
    // Any missing CRT number sends the key to the round-trip check; the JWK reader supplies all
    // five or none.
    const bool has_factors = numbers.p != nullptr && numbers.q != nullptr &&
                             numbers.dp != nullptr && numbers.dq != nullptr &&
                             numbers.qi != nullptr;
    return has_factors ? crt_refusal(numbers, context.get())
                       : round_trip_refusal(numbers, context.get());
}

}  // namespace corvexa::crypto
