// A small client of the development service for test set-up and checks from Node.
export class ServiceClient {
  constructor(baseUrl) {
    this.baseUrl = baseUrl;
    this.token = null;
  }

  async call(method, path, body) {
    const response = await fetch(this.baseUrl + path, {
      method,
      headers: {
        ...(body === undefined ? {} : { 'content-type': 'application/json' }),
        ...(this.token ? { authorization: `Bearer ${this.token}` } : {}),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  }

  /** Registers an account and keeps its access token for later calls. */
  async register(email, password) {
    const tokens = await this.call('POST', '/api/v1/auth/register', { email, password, accept_terms: true });
    this.token = tokens.access_token;
    return tokens;
  }

  /** Makes every matching request fail until the faults are cleared. */
  takeAway(path = '/api/v1/*') {
    return this.call('POST', '/__test/faults', { path, drop: true });
  }

  bringBack() {
    return this.call('DELETE', '/__test/faults');
  }
}
