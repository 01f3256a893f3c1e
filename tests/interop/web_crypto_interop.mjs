// Interoperability of the core's key material with other clients of the service, which use
// browsers' Web Crypto and the OpenSSL-compatible salted AES format:
//  1. Node's Web Crypto imports the core's JWKs (and exports them again unchanged), unwraps the
//     core's RSA-OAEP chat key and decrypts its AES-CBC payload; fingerprints agree.
//  2. Node makes and exports a key pair, wraps a chat key and encrypts a payload; the core imports,
//     unwraps and decrypts, and wraps the key back for Node.
//  3. A secure chat's message as another client sends it: Node wraps a chat key for two devices
//     of the member (a key map, in the single-quoted text form some records carry) and encrypts
//     the content; the core picks its own entry, decrypts the content, and encrypts a reply that
//     Node decrypts.
//  4. The passphrase form decrypts with `openssl enc -d -aes-256-cbc -md md5 -a`, and what
//     `openssl enc -aes-256-cbc -md md5 -a` makes decrypts in the core.
// Usage: node web_crypto_interop.mjs <interop_tool>
import { execFileSync } from 'node:child_process';
import assert from 'node:assert/strict';

const tool = process.argv[2];
const { subtle } = globalThis.crypto;
const rsa = { name: 'RSA-OAEP', hash: 'SHA-256' };

const run = (args, input) => execFileSync(tool, args, { input, encoding: 'utf8' });
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const fromBase64 = (text) => Buffer.from(text, 'base64');
const fingerprint = async (jwk) =>
  hex(await subtle.digest('SHA-256', new TextEncoder().encode(`${jwk.n}:${jwk.e}`)));

async function encryptRawKeyForm(chatKey, text) {
  const key = await subtle.importKey('raw', chatKey, 'AES-CBC', false, ['encrypt']);
  const iv = globalThis.crypto.getRandomValues(new Uint8Array(16));
  const ciphertext = await subtle.encrypt({ name: 'AES-CBC', iv }, key, new TextEncoder().encode(text));
  return hex(iv) + base64(ciphertext);
}

async function decryptRawKeyForm(chatKey, payload) {
  const key = await subtle.importKey('raw', chatKey, 'AES-CBC', false, ['decrypt']);
  const iv = Buffer.from(payload.slice(0, 32), 'hex');
  const plain = await subtle.decrypt({ name: 'AES-CBC', iv }, key, fromBase64(payload.slice(32)));
  return new TextDecoder('utf-8', { fatal: true }).decode(plain);
}

async function coreToNode() {
  const core = JSON.parse(run(['to-node']));
  const publicJwk = JSON.parse(core.public_jwk);
  const privateJwk = JSON.parse(core.private_jwk);

  const publicKey = await subtle.importKey('jwk', publicJwk, rsa, true, ['encrypt']);
  const privateKey = await subtle.importKey('jwk', privateJwk, rsa, true, ['decrypt']);
  assert.deepEqual(await subtle.exportKey('jwk', publicKey), publicJwk);
  assert.deepEqual(await subtle.exportKey('jwk', privateKey), privateJwk);
  assert.equal(publicKey.algorithm.modulusLength, 4096);
  assert.deepEqual([...publicKey.algorithm.publicExponent], [1, 0, 1]);
  assert.equal(await fingerprint(publicJwk), core.fingerprint);

  assert.equal(core.wrapped.length, 684);
  const chatKey = new Uint8Array(await subtle.decrypt(rsa, privateKey, fromBase64(core.wrapped)));
  assert.equal(hex(chatKey), core.chat_key);
  assert.equal(await decryptRawKeyForm(chatKey, core.payload), core.text);
  console.log('core -> Web Crypto: JWKs import and re-export unchanged, unwrap and AES-CBC agree');
}

async function nodeToCore() {
  const pair = await subtle.generateKey(
    { ...rsa, modulusLength: 4096, publicExponent: new Uint8Array([1, 0, 1]) },
    true,
    ['encrypt', 'decrypt'],
  );
  const publicJwk = await subtle.exportKey('jwk', pair.publicKey);
  const privateJwk = await subtle.exportKey('jwk', pair.privateKey);
  const chatKey = globalThis.crypto.getRandomValues(new Uint8Array(32));
  const text = '[{"username":"anna","note":"Привет"}]';
  const input = {
    public_jwk: JSON.stringify(publicJwk),
    private_jwk: JSON.stringify(privateJwk),
    wrapped: base64(await subtle.encrypt(rsa, pair.publicKey, chatKey)),
    payload: await encryptRawKeyForm(chatKey, text),
  };
  const core = JSON.parse(run(['from-node'], JSON.stringify(input)));

  assert.equal(core.chat_key, hex(chatKey));
  assert.equal(core.text, text);
  assert.equal(core.fingerprint, await fingerprint(publicJwk));
  const back = new Uint8Array(await subtle.decrypt(rsa, pair.privateKey, fromBase64(core.wrapped_back)));
  assert.equal(hex(back), hex(chatKey));
  console.log('Web Crypto -> core: JWKs import, unwrap and AES-CBC agree; the core wraps for Node');
}

async function secureMessage() {
  const newPair = () =>
    subtle.generateKey({ ...rsa, modulusLength: 4096, publicExponent: new Uint8Array([1, 0, 1]) }, true, ['encrypt', 'decrypt']);
  const [device, otherDevice] = [await newPair(), await newPair()];
  const publicJwk = await subtle.exportKey('jwk', device.publicKey);
  const chatKey = globalThis.crypto.getRandomValues(new Uint8Array(32));
  const keyMap = {};
  for (const pair of [otherDevice, device]) {
    const jwk = await subtle.exportKey('jwk', pair.publicKey);
    keyMap[await fingerprint(jwk)] = base64(await subtle.encrypt(rsa, pair.publicKey, chatKey));
  }
  const content = { text: 'Секрет <b>только</b> для нас', media: [], user: { username: 'node' } };
  const message = {
    message_id: 7,
    chat: 42,
    author: 'node',
    content: { encrypt_data: await encryptRawKeyForm(chatKey, JSON.stringify(content)) },
  };
  const input = {
    public_jwk: JSON.stringify(publicJwk),
    private_jwk: JSON.stringify(await subtle.exportKey('jwk', device.privateKey)),
    chat: { chat_id: '42', is_secure: true, specific_key: JSON.stringify(keyMap).replaceAll('"', "'") },
    message,
  };
  const core = JSON.parse(run(['secure-message'], JSON.stringify(input)));

  assert.deepEqual(core.content, content);
  assert.deepEqual(Object.keys(core.reply_content), ['encrypt_data']);
  const payload = core.reply_content.encrypt_data;
  assert.match(payload.slice(0, 32), /^[0-9a-f]{32}$/);
  assert.deepEqual(JSON.parse(await decryptRawKeyForm(chatKey, payload)), core.reply);
  console.log("secure chat message: the core decrypts Node's content with its own key-map entry, Node the core's reply");
}

function passphraseForm() {
  const passphrase = 'Zx9_kQ2-aB3cD4eF5gH6iJ7kL8mN9oP0';
  const text = '["alice","bob","Grüße"]';
  const env = { ...process.env, CORVEXA_PASS: passphrase };
  const openssl = (args, input) =>
    execFileSync('openssl', ['enc', '-aes-256-cbc', '-md', 'md5', '-a', '-pass', 'env:CORVEXA_PASS', ...args], {
      input,
      env,
      encoding: 'utf8',
      stdio: ['pipe', 'pipe', 'ignore'], // openssl warns about the one-iteration derivation
    });

  const form = run(['passphrase-encrypt', passphrase], text);
  assert.match(form.slice(0, 32), /^[0-9a-f]{32}$/);
  assert.equal(openssl(['-d'], `${form.slice(32)}\n`), text);

  const made = openssl([], text); // Base64 in lines of 64
  assert.ok(made.startsWith('U2FsdGVkX1'), 'openssl writes the salted header');
  assert.equal(run(['passphrase-decrypt', passphrase], 'ffffffffffffffffffffffffffffffff' + made), text);
  console.log('passphrase form <-> openssl enc -aes-256-cbc -md md5 -a: both ways agree');
}

await coreToNode();
await nodeToCore();
await secureMessage();
passphraseForm();
